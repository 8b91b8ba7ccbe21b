#include "branding/icon_file.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/bounds.h"
#include "base/byte_view.h"
#include "base/error.h"
#include "base/little_endian.h"

namespace {

enum : uint32_t {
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
    ByteView bytes(data, "bitmap");
    return bytes.Has(0, 4) && bytes.U32(0) >= kBitmapInfoHeaderBytes && bytes.U32(0) <= data.size();
}

const ResourceId kIcon = ResourceId::Number(kIconType);
const ResourceId kGroup = ResourceId::Number(kIconGroupType);

// The header of an icon file's directory and of a group's alike: reserved, type (1 for an
// icon), count.
struct DirectoryHeader {
    static constexpr size_t kBytes = 6;
    uint16_t reserved = 0;
    uint16_t type = kIconFileType;
    uint16_t count = 0;

    static DirectoryHeader Get(const ByteView &bytes) { return {bytes.U16(0), bytes.U16(2), bytes.U16(4)}; }
    void Put(unsigned char *p) const
    {
        PutUint16(p, reserved);
        PutUint16(p + 2, type);
        PutUint16(p + 4, count);
    }
};

// The fields an entry of a file and of a group share, in their first 12 bytes: the image's
// dimensions and depth, then its size in bytes.
constexpr size_t kEntryFieldsBytes = 12;

IconImage GetEntryFields(const ByteView &entry)
{
    IconImage image;
    image.width = entry.U8(0);
    image.height = entry.U8(1);
    image.colorCount = entry.U8(2);
    image.planes = entry.U16(4);
    image.bitCount = entry.U16(6);
    return image;
}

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

// An entry of an icon file: the shared fields, then where the image lies in the file.
struct IconFileEntry {
    static constexpr size_t kBytes = 16;
    IconImage fields; // without data
    uint32_t size = 0;
    uint32_t offset = 0;

    static IconFileEntry Get(const ByteView &bytes, size_t at)
    {
        ByteView entry = bytes.Sub(at, kBytes);
        return {GetEntryFields(entry), entry.U32(8), entry.U32(kEntryFieldsBytes)};
    }
};

// An entry of a group: the shared fields, then the image's resource ID.
struct GroupEntry {
    static constexpr size_t kBytes = 14;
    IconImage fields; // without data
    uint32_t id = 0;

    static GroupEntry Get(const ByteView &bytes, size_t at)
    {
        ByteView entry = bytes.Sub(at, kBytes);
        return {GetEntryFields(entry), entry.U16(kEntryFieldsBytes)};
    }
    static void Put(unsigned char *p, const IconImage &image, uint16_t id)
    {
        PutEntryFields(p, image);
        PutUint16(p + kEntryFieldsBytes, id);
    }
};

// The entries of a group directory, as many as its bytes hold: an image's groups are only read
// to see which images they use, and to describe them.
std::vector<GroupEntry> ReadGroup(const Resource &group)
{
    std::vector<unsigned char> data = group.data.Read(DirectoryHeader::kBytes + GroupEntry::kBytes * kMaxImageId);
    ByteView bytes(data, "icon group " + group.name.Text());
    std::vector<GroupEntry> entries;
    if (!bytes.Has(0, DirectoryHeader::kBytes))
        return entries;
    size_t count = DirectoryHeader::Get(bytes).count;
    for (size_t i = 0, at = DirectoryHeader::kBytes; i < count && bytes.Has(at, GroupEntry::kBytes);
         i++, at += GroupEntry::kBytes)
        entries.push_back(GroupEntry::Get(bytes, at));
    return entries;
}

// Whether an image is a PNG, from its first bytes; known remembers each ID's answer.
bool IsPngImage(const Resource &image, std::map<uint32_t, bool> &known)
{
    auto found = known.find(image.name.number);
    if (found == known.end())
        found = known.emplace(image.name.number, IsPng(image.data.Read(sizeof kPngSignature))).first;
    return found->second;
}

} // namespace

IconFile::IconFile(const std::filesystem::path &path)
{
    std::vector<unsigned char> data = ReadWholeFile(path, kLongestIconFile, "an icon file");
    ByteView bytes(data, ShownPath(path));
    auto error = [&](const std::string &what) { return FileError(path, what); };
    if (!bytes.Has(0, DirectoryHeader::kBytes))
        throw error("truncated: " + std::to_string(bytes.Size()) + " bytes, too short for an icon's header");
    DirectoryHeader header = DirectoryHeader::Get(bytes);
    if (header.reserved != 0 || header.type != kIconFileType)
        throw error(header.type == kCursorFileType ? "a cursor (.cur), not an icon" : "not an icon (.ico) file");
    size_t count = header.count;
    if (count == 0)
        throw error("the icon holds no images");
    uint64_t directoryEnd = DirectoryHeader::kBytes + IconFileEntry::kBytes * count;
    if (directoryEnd > bytes.Size())
        throw error("truncated: the directory of " + std::to_string(count) + " images takes " +
                    std::to_string(directoryEnd) + " bytes, the file has " + std::to_string(bytes.Size()));
    uint64_t total = 0;
    for (size_t i = 0; i < count; i++) {
        IconFileEntry entry = IconFileEntry::Get(bytes, DirectoryHeader::kBytes + IconFileEntry::kBytes * i);
        uint64_t size = entry.size, offset = entry.offset;
        // Images may share their bytes, which the launcher would carry once for each.
        total += size;
        if (total > kLongestIconFile)
            throw error("its images take more than " + std::to_string(kLongestIconFile) +
                        " bytes together, more than an icon file may hold");
        std::string which = "image " + std::to_string(i + 1) + " of " + std::to_string(count);
        if (size == 0)
            throw error(which + " is empty");
        if (offset < directoryEnd)
            throw error(which + " starts at offset " + std::to_string(offset) + ", inside the directory");
        if (!bytes.Has(offset, size))
            throw error("truncated: " + which + " (" + std::to_string(size) + " bytes at offset " +
                        std::to_string(offset) + ") runs past the end of the file, at " +
                        std::to_string(bytes.Size()));
        IconImage image = entry.fields;
        image.data = bytes.Sub(offset, size).Bytes();
        if (!IsPng(image.data) && !IsBitmap(image.data))
            throw error(which + " is neither a bitmap nor a PNG image");
        images_.push_back(std::move(image));
    }
}

void SetLauncherIcon(ResourceTree &resources, const IconFile &icon)
{
    const ResourceId name = ResourceId::Number(kLauncherIconGroup);
    std::set<uint32_t> replaced, stillUsed;
    for (const auto &resource : resources.Resources())
        if (resource.type == kGroup)
            for (const auto &entry : ReadGroup(resource))
                (resource.name == name ? replaced : stillUsed).insert(entry.id);

    const auto &images = icon.Images();
    std::vector<unsigned char> group(DirectoryHeader::kBytes + GroupEntry::kBytes * images.size());
    DirectoryHeader header;
    header.count = static_cast<uint16_t>(images.size());
    header.Put(group.data());
    std::vector<Resource> added;
    std::set<uint32_t> ids;
    uint32_t id = 1;
    for (size_t i = 0; i < images.size(); i++, id++) {
        while (stillUsed.count(id))
            id++;
        if (id > kMaxImageId)
            throw PackError("no free icon image IDs: other icon groups use them all");
        ids.insert(id);
        added.push_back({kIcon, ResourceId::Number(id), ResourceId::Number(LAUNCHER_LANGUAGE), 0, {{images[i].data}}});
        GroupEntry::Put(group.data() + DirectoryHeader::kBytes + GroupEntry::kBytes * i, images[i],
                        static_cast<uint16_t>(id));
    }
    added.push_back({kGroup, name, ResourceId::Number(LAUNCHER_LANGUAGE), 0, {{std::move(group)}}});
    // The replaced group in every language, its images that no other group uses, and every
    // other language of the IDs the new images take.
    resources.RemoveIf([&](const Resource &resource) {
        if (resource.type == kGroup)
            return resource.name == name;
        uint32_t number = resource.name.number;
        return resource.type == kIcon && !resource.name.isName &&
               ((replaced.count(number) && !stillUsed.count(number)) || ids.count(number));
    });
    resources.Add(std::move(added));
}

std::vector<IconGroupFacts> ReadIconGroups(const ResourceTree &resources)
{
    // The images by ID, each looked at once however many groups use it.
    std::map<uint32_t, const Resource *> images;
    for (const auto &resource : resources.Resources())
        if (resource.type == kIcon && !resource.name.isName)
            images.emplace(resource.name.number, &resource);
    std::map<uint32_t, bool> png;
    std::vector<IconGroupFacts> groups;
    size_t named = 0;
    for (const auto &resource : resources.Resources()) {
        if (!(resource.type == kGroup))
            continue;
        IconGroupFacts group{resource.name, resource.language, {}};
        std::vector<GroupEntry> entries = ReadGroup(resource);
        // Many entries of a directory may share one group's data.
        if ((named += entries.size()) > kMostResources)
            throw PackError(ImageOf(resource) + ": its icon groups name more than " + std::to_string(kMostResources) +
                            " images together, more than it may hold resources");
        for (const GroupEntry &entry : entries) {
            auto image = images.find(entry.id);
            bool present = image != images.end();
            group.images.push_back({entry.id, entry.fields.width ? entry.fields.width : 256u,
                                    entry.fields.height ? entry.fields.height : 256u, entry.fields.bitCount,
                                    present, present && IsPngImage(*image->second, png)});
        }
        groups.push_back(group);
    }
    return groups;
}
