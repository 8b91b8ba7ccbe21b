/*
 * Turns an .ico file into checked images, stores them in a resource tree as the launcher's icon,
 * and describes the icons a tree holds. Both forms list their images in a directory, but a file's
 * entry ends in the offset of the data and a group's in the ID of a separate icon resource. The
 * IconFile constructor throws at the first malformed entry, so SetLauncherIcon works on images
 * that passed a format check, whereas ReadGroup, which reads groups already in a tree, just stops
 * at the last entry that fits.
 */
#include "icon_file.h"

#include <algorithm>
#include <set>

#include "error.h"
#include "little_endian.h"

namespace {

enum : uint32_t {
    kDirectoryHeaderBytes = 6, // reserved, type (1 for an icon), count; in a file and in a group alike
    kFileEntryBytes = 16,      // the entry fields, the image's size and its offset in the file
    kGroupEntryBytes = 14,     // the entry fields, the image's size and its resource ID
    kIconFileType = 1,
    kCursorFileType = 2,
    kBitmapInfoHeaderBytes = 40,
    kMaxImageId = 0xffff,
};

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool IsPng(const std::vector<unsigned char> &data)
{
    return data.size() >= sizeof kPngSignature && std::equal(kPngSignature, kPngSignature + 8, data.begin());
}

// A bitmap image starts with its BITMAPINFOHEADER, or a later, larger header.
bool IsBitmap(const std::vector<unsigned char> &data)
{
    // The header's first field is its own size, so it must be at least 40 and no more than the
    // data. The length is tested first, as GetUint32 needs four bytes to read.
    return data.size() >= kBitmapInfoHeaderBytes && GetUint32(data.data()) >= kBitmapInfoHeaderBytes &&
           GetUint32(data.data()) <= data.size();
}

const ResourceId kIcon = ResourceId::Number(kIconType);
const ResourceId kGroup = ResourceId::Number(kIconGroupType);

// The fields that an entry of a file and of a group share, in their first 12 bytes.
IconImage EntryFields(const unsigned char *p)
{
    IconImage image;
    image.width = p[0];
    image.height = p[1];
    image.colorCount = p[2];
    image.planes = GetUint16(p + 4);
    image.bitCount = GetUint16(p + 6);
    return image;
}

// The size written at byte 8 is that of image.data, so image must come with its data here, not
// with the fields alone as in a GroupEntry.
void PutEntryFields(unsigned char *p, const IconImage &image)
{
    p[0] = image.width;
    p[1] = image.height;
    p[2] = image.colorCount;
    p[3] = 0;
    PutUint16(p + 4, image.planes);
    PutUint16(p + 6, image.bitCount);
    PutUint32(p + 8, static_cast<uint32_t>(image.data.size()));
}

struct GroupEntry {
    IconImage fields; // without data
    uint32_t id;
};

// The entries of a group directory, as many as its bytes hold: an image's groups are only read
// to see which images they use, and to describe them.
std::vector<GroupEntry> ReadGroup(const Resource &group)
{
    std::vector<unsigned char> bytes = group.data.Read();
    std::vector<GroupEntry> entries;
    if (bytes.size() < kDirectoryHeaderBytes)
        return entries;
    size_t count = GetUint16(bytes.data() + 4);
    // The count is the group's own claim, so the bytes present limit it too: 40 bytes with a count
    // of 5 give two entries, as 6 + 2 * 14 = 34 fits and 6 + 3 * 14 = 48 does not.
    for (size_t i = 0; i < count && kDirectoryHeaderBytes + (i + 1) * kGroupEntryBytes <= bytes.size(); i++) {
        const unsigned char *p = bytes.data() + kDirectoryHeaderBytes + i * kGroupEntryBytes;
        entries.push_back({EntryFields(p), GetUint16(p + 12)});
    }
    return entries;
}

const Resource *FindAnyLanguage(const ResourceTree &resources, const ResourceId &type, const ResourceId &name)
{
    for (const auto &resource : resources.Resources())
        if (resource.type == type && resource.name == name)
            return &resource;
    return nullptr;
}

} // namespace

IconFile::IconFile(const std::filesystem::path &path)
{
    std::vector<unsigned char> bytes = ReadWholeFile(path);
    auto error = [&](const std::string &what) { return FileError(path.string(), what); };
    if (bytes.size() < kDirectoryHeaderBytes)
        throw error("truncated: " + std::to_string(bytes.size()) + " bytes, too short for an icon's header");
    uint16_t type = GetUint16(bytes.data() + 2);
    if (GetUint16(bytes.data()) != 0 || type != kIconFileType)
        throw error(type == kCursorFileType ? "a cursor (.cur), not an icon" : "not an icon (.ico) file");
    size_t count = GetUint16(bytes.data() + 4);
    if (count == 0)
        throw error("the icon holds no images");
    // For two images this is 6 + 16 * 2 = 38, the lowest offset at which image data may start.
    uint64_t directoryEnd = kDirectoryHeaderBytes + kFileEntryBytes * count;
    if (directoryEnd > bytes.size())
        throw error("truncated: the directory of " + std::to_string(count) + " images takes " +
                    std::to_string(directoryEnd) + " bytes, the file has " + std::to_string(bytes.size()));
    for (size_t i = 0; i < count; i++) {
        const unsigned char *p = bytes.data() + kDirectoryHeaderBytes + kFileEntryBytes * i;
        // Widened to 64 bits so that offset + size below cannot wrap: in 32 bits, an offset near 4
        // GiB plus a size could give a small sum and pass the check against the file's end.
        uint64_t size = GetUint32(p + 8), offset = GetUint32(p + 12);
        std::string which = "image " + std::to_string(i + 1) + " of " + std::to_string(count);
        if (size == 0)
            throw error(which + " is empty");
        if (offset < directoryEnd)
            throw error(which + " starts at offset " + std::to_string(offset) + ", inside the directory");
        if (offset + size > bytes.size())
            throw error("truncated: " + which + " (" + std::to_string(size) + " bytes at offset " +
                        std::to_string(offset) + ") runs past the end of the file, at " +
                        std::to_string(bytes.size()));
        IconImage image = EntryFields(p);
        image.data.assign(bytes.begin() + offset, bytes.begin() + offset + size);
        if (!IsPng(image.data) && !IsBitmap(image.data))
            throw error(which + " is neither a bitmap nor a PNG image");
        images_.push_back(std::move(image));
    }
}

// Sorts the image IDs in use into those of the launcher's group, in whatever language, and those
// of other groups, removes the images that only the former lists, then stores the new images under
// free IDs and a group that names them. An icon that no group lists is in neither set, so its ID
// counts as free.
void SetLauncherIcon(ResourceTree &resources, const IconFile &icon)
{
    const ResourceId name = ResourceId::Number(kLauncherIconGroup);
    std::set<uint32_t> replaced, stillUsed;
    for (const auto &resource : resources.Resources())
        if (resource.type == kGroup)
            for (const auto &entry : ReadGroup(resource))
                (resource.name == name ? replaced : stillUsed).insert(entry.id);
    // Done after the loop above, which walks the resources that this changes. With 1, 2 and 3
    // replaced and 3 still used, 1 and 2 go and 3 stays.
    for (uint32_t id : replaced)
        if (!stillUsed.count(id))
            resources.Remove(kIcon, ResourceId::Number(id));

    const auto &images = icon.Images();
    // The vector starts as zeros, so the reserved first field needs no write. Three images take 6
    // + 14 * 3 = 48 bytes.
    std::vector<unsigned char> group(kDirectoryHeaderBytes + kGroupEntryBytes * images.size());
    PutUint16(group.data() + 2, kIconFileType);
    PutUint16(group.data() + 4, static_cast<uint16_t>(images.size()));
    uint32_t id = 1;
    for (size_t i = 0; i < images.size(); i++, id++) {
        // Skips the IDs of other groups, while the for loop steps past the one just used: with 2
        // still used, three images get 1, 3 and 4. Those IDs are 16-bit values, so this ends at
        // 0x10000 at the latest, which the next check refuses because a group entry has no room
        // for it.
        while (stillUsed.count(id))
            id++;
        if (id > kMaxImageId)
            throw PackError("no free icon image IDs: other icon groups use them all");
        // No other group uses this ID, so no other language of it may stay.
        resources.Replace({kIcon, ResourceId::Number(id), ResourceId::Number(kLanguageEnUs), 0, {{images[i].data}}});
        unsigned char *entry = group.data() + kDirectoryHeaderBytes + kGroupEntryBytes * i;
        PutEntryFields(entry, images[i]);
        PutUint16(entry + 12, static_cast<uint16_t>(id));
    }
    resources.Replace({kGroup, name, ResourceId::Number(kLanguageEnUs), 0, {{std::move(group)}}});
}

std::vector<std::string> DescribeIcons(const ResourceTree &resources)
{
    std::vector<std::string> lines;
    for (const auto &resource : resources.Resources()) {
        if (!(resource.type == kGroup))
            continue;
        std::string line = "icon " + resource.name.Text() + ":";
        std::vector<GroupEntry> entries = ReadGroup(resource);
        if (entries.empty())
            line += " no images";
        for (size_t i = 0; i < entries.size(); i++) {
            const IconImage &fields = entries[i].fields;
            // A stored 0 stands for 256, which a byte cannot hold: 0 by 0 at 32 bits prints as
            // "256x256 32-bit".
            line += std::string(i ? ", " : " ") + std::to_string(fields.width ? fields.width : 256) + "x" +
                    std::to_string(fields.height ? fields.height : 256) + " " + std::to_string(fields.bitCount) +
                    "-bit";
            const Resource *image = FindAnyLanguage(resources, kIcon, ResourceId::Number(entries[i].id));
            // A group that names an absent image is still described, with a note, rather than
            // refused.
            if (!image)
                line += " (image " + std::to_string(entries[i].id) + " missing)";
            else if (IsPng(image->data.Read()))
                line += " PNG";
        }
        lines.push_back(line);
    }
    return lines;
}
