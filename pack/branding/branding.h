// A publisher's branding of a launcher: its icon, version information and manifest. Each is
// read and checked when given, so that a fault shows before any output exists, and then put
// into the image's resources, replacing what the stub had.
#ifndef PACK_BRANDING_BRANDING_H
#define PACK_BRANDING_BRANDING_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "branding/icon_file.h"
#include "branding/manifest_facts.h"
#include "branding/version_info.h"
#include "pe/manifest_resource.h"
#include "pe/resource_tree.h"

// An application manifest as pack embeds it, byte for byte, and what Windows reads of it.
struct ManifestFile {
    Resource resource;
    ManifestFacts facts;
};

struct Branding {
    std::optional<IconFile> icon;
    VersionInfo version;
    std::optional<ManifestFile> manifest;
};

// What pack's options ask for.
struct BrandingOptions {
    std::optional<std::filesystem::path> icon;
    std::optional<std::filesystem::path> versionInfoFile;
    std::vector<std::string> versionInfo; // KEY=VALUE, in the order given
    std::optional<std::filesystem::path> manifest;
};

// Reads and checks each file and assignment; throws PackError naming what is wrong.
Branding ReadBranding(const BrandingOptions &options);

// The files options name, which OUT must not be.
std::vector<std::filesystem::path> BrandingFiles(const BrandingOptions &options);

// Reads and checks an application manifest; throws FileError for an empty file or one that is
// plainly no XML, and PackError for one Windows cannot read, for it refuses to start the
// launcher then.
ManifestFile ReadManifestFile(const std::filesystem::path &xml);

void ApplyBranding(ResourceTree &resources, const Branding &branding);

// A manifest resource of an image.
struct ManifestResourceFacts {
    ResourceId name;
    ResourceId language;
    uint64_t size = 0;
};

// What an image carries: its icon groups, version resources and manifests, in resource order.
struct BrandingFacts {
    std::vector<IconGroupFacts> icons;
    std::vector<VersionInfoFacts> versions;
    std::vector<ManifestResourceFacts> manifests;
};

BrandingFacts ReadBrandingFacts(const ResourceTree &resources);

#endif
