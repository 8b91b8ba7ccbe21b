// A publisher's .ico file as the icon resources of an image, and what an image's icons hold.
#ifndef PACK_BRANDING_ICON_FILE_H
#define PACK_BRANDING_ICON_FILE_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher_resources.h"
#include "pe/resource_tree.h"

enum : uint32_t {
    kIconType = 3,                            // RT_ICON: one image
    kIconGroupType = 14,                      // RT_GROUP_ICON: the directory of an icon's images
    kLauncherIconGroup = LAUNCHER_ICON_GROUP, // the stub's icon, which the shell shows for the launcher
};

// One image of an icon, with the fields of its directory entry.
struct IconImage {
    uint8_t width = 0; // 0 for 256
    uint8_t height = 0;
    uint8_t colorCount = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    std::vector<unsigned char> data; // a bitmap (header, colours, mask) or a PNG file
};

class IconFile {
public:
    // Reads and checks the whole file; throws FileError naming it and what is wrong.
    explicit IconFile(const std::filesystem::path &path);

    const std::vector<IconImage> &Images() const { return images_; }

private:
    std::vector<IconImage> images_;
};

// Makes icon the launcher's: group kLauncherIconGroup and its images, numbered from 1. The
// images of the group it replaces go unless another group still uses them.
void SetLauncherIcon(ResourceTree &resources, const IconFile &icon);

// What an image's icon group holds: for each of its images, as the group describes it.
struct IconImageFacts {
    uint32_t id = 0;
    unsigned width = 0; // in pixels, 256 for the 0 the group holds
    unsigned height = 0;
    uint16_t bitCount = 0;
    bool present = false; // whether the image resource is there
    bool png = false;
};

struct IconGroupFacts {
    ResourceId name;
    ResourceId language;
    std::vector<IconImageFacts> images;
};

std::vector<IconGroupFacts> ReadIconGroups(const ResourceTree &resources);

#endif
