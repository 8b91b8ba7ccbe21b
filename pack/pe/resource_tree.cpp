#include "pe/resource_tree.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "base/bounds.h"
#include "base/byte_view.h"
#include "base/little_endian.h"
#include "base/numbers.h"

namespace {

enum : uint32_t {
    kHighBit = 0x80000000, // in an entry: a name rather than a number; a table rather than data
    kDataAlignment = 8,
};

// The records of a resource directory, as the reader and the writer both see them.
struct TableHeader {
    static constexpr uint32_t kBytes = 16; // characteristics, date, version, then the counts
    uint16_t namedEntries = 0;
    uint16_t idEntries = 0;

    static TableHeader Get(const ByteView &bytes) { return {bytes.U16(12), bytes.U16(14)}; }
    void Put(unsigned char *p) const
    {
        PutUint16(p + 12, namedEntries);
        PutUint16(p + 14, idEntries);
    }
};

struct TableEntry {
    static constexpr uint32_t kBytes = 8;
    uint32_t id = 0;     // with kHighBit, the offset of a name
    uint32_t target = 0; // with kHighBit, the offset of a table; without, of a data entry

    static TableEntry Get(const ByteView &bytes, size_t at) { return {bytes.U32(at), bytes.U32(at + 4)}; }
    void Put(unsigned char *p) const
    {
        PutUint32(p, id);
        PutUint32(p + 4, target);
    }
};

struct DataEntry {
    static constexpr uint32_t kBytes = 16;
    uint32_t rva = 0;
    uint32_t size = 0;
    uint32_t codePage = 0;

    static DataEntry Get(const ByteView &bytes) { return {bytes.U32(0), bytes.U32(4), bytes.U32(8)}; }
    void Put(unsigned char *p) const
    {
        PutUint32(p, rva);
        PutUint32(p + 4, size);
        PutUint32(p + 8, codePage);
    }
};

const char *const kLevelNames[] = {"type", "name", "language"};

char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }

// The directory of one image, read on demand: an image's resources may include a large table.
class DirectoryReader {
public:
    explicit DirectoryReader(const PeImage &image) : image_(image)
    {
        DataDirectory directory = image.Directory(kResourceDirectory);
        span_ = image.RvaRange(directory.address, directory.size);
    }

    void ReadTable(uint32_t offset, int level, Resource &resource, std::vector<Resource> &resources)
    {
        if (!seen_.insert(offset).second)
            throw Error("the table at offset " + std::to_string(offset) + " is reached twice");
        TableHeader header = TableHeader::Get(Bytes(offset, TableHeader::kBytes));
        uint32_t count = uint32_t(header.namedEntries) + header.idEntries;
        if (count > kMostTableEntries)
            throw Error("the table at offset " + std::to_string(offset) + " has " + std::to_string(count) +
                        " entries, more than the " + std::to_string(kMostTableEntries) + " a table may have");
        ByteView entries = Bytes(offset + TableHeader::kBytes, TableEntry::kBytes * count);
        for (uint32_t i = 0; i < count; i++) {
            auto [id, target] = TableEntry::Get(entries, TableEntry::kBytes * i);
            ResourceId &key = level == 0 ? resource.type : level == 1 ? resource.name : resource.language;
            key = id & kHighBit ? ReadName(id & ~kHighBit) : ResourceId::Number(id);
            bool isTable = target & kHighBit;
            if (isTable != (level < 2))
                throw Error(std::string("a ") + kLevelNames[level] + " entry (" + key.Text() + ") points to " +
                            (isTable ? "a table instead of data" : "data instead of a table"));
            if (isTable) {
                ReadTable(target & ~kHighBit, level + 1, resource, resources);
                continue;
            }
            DataEntry entry = DataEntry::Get(Bytes(target, DataEntry::kBytes));
            auto data = image_.FindRva(entry.rva, entry.size);
            if (!data)
                throw Error("the data of " + resource.type.Text() + "/" + resource.name.Text() + "/" +
                            key.Text() + " is not within one section");
            if (resources.size() == kMostResources)
                throw Error("more than " + std::to_string(kMostResources) + " resources, more than an image may have");
            resource.data.pieces = {*data};
            resource.codePage = entry.codePage;
            resources.push_back(resource);
        }
    }

private:
    ResourceId ReadName(uint32_t offset)
    {
        uint32_t length = Bytes(offset, 2).U16(0);
        if (length > kLongestResourceName)
            throw Error("the name at offset " + std::to_string(offset) + " is " + std::to_string(length) +
                        " characters long, more than the " + std::to_string(kLongestResourceName) +
                        " a resource name may have");
        ByteView units = Bytes(offset + 2, 2 * length);
        ResourceId id;
        id.isName = true;
        for (uint32_t i = 0; i < length; i++)
            id.name.push_back(static_cast<char16_t>(units.U16(2 * i)));
        return id;
    }

    // size bytes at offset in the directory. The small records come from the few pieces of it
    // read last, as a walk goes back and forth between its tables and its data entries.
    ByteView Bytes(uint64_t offset, uint64_t size)
    {
        if (offset + size > span_.size)
            throw Error("a table or name at offset " + std::to_string(offset) +
                        " runs past the end of the directory");
        uint64_t index = offset / kPiece;
        if (size == 0 || (offset + size - 1) / kPiece != index)
            return Read(offset, size);
        auto piece = pieces_.find(index);
        if (piece == pieces_.end()) {
            if (pieces_.size() == kPieces)
                pieces_.erase(pieces_.begin());
            piece = pieces_.emplace(index, Read(index * kPiece, std::min(kPiece, span_.size - index * kPiece))).first;
        }
        return piece->second.Sub(static_cast<size_t>(offset - index * kPiece), static_cast<size_t>(size));
    }

    ByteView Read(uint64_t offset, uint64_t size) const
    {
        return ByteView::Holding(image_.Read(FileRange{span_.path, span_.offset + offset, size, false}),
                                 image_.Name() + ": resource directory", offset);
    }

    static constexpr uint64_t kPiece = 16 << 10;
    static constexpr size_t kPieces = 16;

    PackError Error(const std::string &what) const { return image_.Error("resource directory: " + what); }

    const PeImage &image_;
    FileRange span_;
    std::map<uint64_t, ByteView> pieces_;
    std::set<uint32_t> seen_;
};

// The resources sharing a type, or a type and a name: [first, first + count) of the list.
struct Group {
    size_t first;
    size_t count;
};

std::vector<Group> GroupBy(const std::vector<Resource> &resources, Group within, bool byName)
{
    std::vector<Group> groups;
    for (size_t i = within.first; i < within.first + within.count; i++) {
        bool same = i > within.first && resources[i - 1].type == resources[i].type &&
                    (!byName || resources[i - 1].name == resources[i].name);
        if (same)
            groups.back().count++;
        else
            groups.push_back({i, 1});
    }
    return groups;
}

// Writes directory tables, collecting the name strings that follow them.
class DirectoryWriter {
public:
    DirectoryWriter(std::vector<unsigned char> &directory, uint32_t stringsOffset)
        : directory_(directory), stringsOffset_(stringsOffset)
    {
    }

    // A table at offset whose entries are (id, target) pairs, names first as the list is sorted.
    void Table(uint32_t offset, const std::vector<std::pair<const ResourceId *, uint32_t>> &entries)
    {
        unsigned char *p = directory_.data() + offset;
        auto named = std::count_if(entries.begin(), entries.end(), [](auto &e) { return e.first->isName; });
        TableHeader{static_cast<uint16_t>(named), static_cast<uint16_t>(entries.size() - named)}.Put(p);
        p += TableHeader::kBytes;
        for (const auto &[id, target] : entries) {
            TableEntry{id->isName ? (String(id->name) | kHighBit) : id->number, target}.Put(p);
            p += TableEntry::kBytes;
        }
    }

    const std::vector<unsigned char> &Strings() const { return strings_; }

private:
    uint32_t String(const std::u16string &name)
    {
        uint32_t offset = stringsOffset_ + static_cast<uint32_t>(strings_.size());
        strings_.resize(strings_.size() + 2 + 2 * name.size());
        unsigned char *p = strings_.data() + offset - stringsOffset_;
        PutUint16(p, static_cast<uint16_t>(name.size()));
        for (size_t i = 0; i < name.size(); i++)
            PutUint16(p + 2 + 2 * i, name[i]);
        return offset;
    }

    std::vector<unsigned char> &directory_;
    uint32_t stringsOffset_;
    std::vector<unsigned char> strings_;
};

uint32_t TableSize(size_t entries) { return TableHeader::kBytes + TableEntry::kBytes * static_cast<uint32_t>(entries); }

// The groups of a sorted list, and the size of the tables that index them.
struct DirectoryShape {
    std::vector<Group> types;
    std::vector<std::vector<Group>> names; // of each type
    uint32_t tablesSize = 0;
};

DirectoryShape ShapeOf(const std::vector<Resource> &resources)
{
    DirectoryShape shape;
    shape.types = GroupBy(resources, {0, resources.size()}, false);
    shape.tablesSize = TableSize(shape.types.size());
    for (const auto &type : shape.types) {
        shape.names.push_back(GroupBy(resources, type, true));
        shape.tablesSize += TableSize(shape.names.back().size());
        for (const auto &name : shape.names.back())
            shape.tablesSize += TableSize(name.count);
    }
    return shape;
}

// Breadth first: the root, the name tables of each type, the language tables of each name. The
// data entries follow the tables, one for each resource in list order.
void WriteTables(const std::vector<Resource> &resources, const DirectoryShape &shape, DirectoryWriter &writer)
{
    uint32_t dataEntries = shape.tablesSize;
    uint32_t typeTable = TableSize(shape.types.size());
    uint32_t nameTable = typeTable;
    for (const auto &typeNames : shape.names)
        nameTable += TableSize(typeNames.size());
    std::vector<std::pair<const ResourceId *, uint32_t>> rootEntries;
    for (size_t t = 0; t < shape.types.size(); t++) {
        rootEntries.push_back({&resources[shape.types[t].first].type, typeTable | kHighBit});
        std::vector<std::pair<const ResourceId *, uint32_t>> typeEntries;
        for (const auto &name : shape.names[t]) {
            typeEntries.push_back({&resources[name.first].name, nameTable | kHighBit});
            std::vector<std::pair<const ResourceId *, uint32_t>> languageEntries;
            for (size_t i = name.first; i < name.first + name.count; i++)
                languageEntries.push_back(
                    {&resources[i].language, dataEntries + DataEntry::kBytes * static_cast<uint32_t>(i)});
            writer.Table(nameTable, languageEntries);
            nameTable += TableSize(name.count);
        }
        writer.Table(typeTable, typeEntries);
        typeTable += TableSize(shape.names[t].size());
    }
    writer.Table(0, rootEntries);
}

// Each resource's data after the directory, on an 8-byte boundary, and its data entry.
void PlaceData(const std::vector<Resource> &resources, uint32_t dataEntries, uint32_t sectionRva,
               ResourceSection &section)
{
    uint64_t end = section.directory.size();
    for (size_t i = 0; i < resources.size(); i++) {
        uint64_t offset = AlignUp(end, kDataAlignment);
        uint64_t size = resources[i].data.Size();
        end = offset + size;
        if (sectionRva + end > UINT32_MAX)
            throw PackError("the resources would take " + std::to_string(end) +
                            " bytes, more than a 32-bit image can hold");
        DataEntry{sectionRva + static_cast<uint32_t>(offset), static_cast<uint32_t>(size), resources[i].codePage}
            .Put(section.directory.data() + dataEntries + DataEntry::kBytes * i);
        section.dataOffsets.push_back(static_cast<uint32_t>(offset));
    }
    section.size = static_cast<uint32_t>(end);
}

} // namespace

ResourceId ResourceId::Number(uint32_t number)
{
    ResourceId id;
    id.number = number;
    return id;
}

ResourceId ResourceId::Name(std::string_view ascii)
{
    ResourceId id;
    id.isName = true;
    id.name.assign(ascii.begin(), ascii.end());
    return id;
}

std::string ResourceId::Text() const
{
    if (!isName)
        return std::to_string(number);
    std::string text = "\"";
    for (char16_t c : name)
        text += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    return text + "\"";
}

bool operator==(const ResourceId &a, const ResourceId &b)
{
    return a.isName == b.isName && a.number == b.number && a.name == b.name;
}

bool operator<(const ResourceId &a, const ResourceId &b)
{
    if (a.isName != b.isName)
        return a.isName;
    if (!a.isName)
        return a.number < b.number;
    // The loader compares names without regard to case; the exact units only break ties.
    auto folded = [](char16_t x, char16_t y) { return FoldAscii(x) < FoldAscii(y); };
    if (std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), folded))
        return true;
    if (std::lexicographical_compare(b.name.begin(), b.name.end(), a.name.begin(), a.name.end(), folded))
        return false;
    return a.name < b.name;
}

namespace {

bool KeyLess(const Resource &a, const Resource &b)
{
    if (!(a.type == b.type))
        return a.type < b.type;
    if (!(a.name == b.name))
        return a.name < b.name;
    return a.language < b.language;
}

} // namespace

ResourceTree::ResourceTree(const PeImage &image)
{
    DataDirectory directory = image.Directory(kResourceDirectory);
    if (directory.address == 0 || directory.size == 0)
        return;
    Resource resource;
    std::vector<Resource> found;
    DirectoryReader(image).ReadTable(0, 0, resource, found);
    Add(std::move(found));
}

const Resource *ResourceTree::Find(const ResourceId &type, const ResourceId &name,
                                   const ResourceId &language) const
{
    for (const auto &resource : resources_)
        if (resource.type == type && resource.name == name && resource.language == language)
            return &resource;
    return nullptr;
}

std::vector<const Resource *> ResourceTree::FindAllLanguages(const ResourceId &type, const ResourceId &name) const
{
    std::vector<const Resource *> found;
    for (const auto &resource : resources_)
        if (resource.type == type && resource.name == name)
            found.push_back(&resource);
    return found;
}

const Resource *ResourceTree::FindAnyLanguage(const ResourceId &type, const ResourceId &name) const
{
    std::vector<const Resource *> found = FindAllLanguages(type, name);
    return found.empty() ? nullptr : found.front();
}

void ResourceTree::Set(Resource resource)
{
    auto at = std::lower_bound(resources_.begin(), resources_.end(), resource, KeyLess);
    if (at != resources_.end() && !KeyLess(resource, *at))
        *at = std::move(resource);
    else
        resources_.insert(at, std::move(resource));
}

void ResourceTree::Add(std::vector<Resource> added)
{
    // In place, as the lists may be long: the added after those there, sorted once if need be,
    // stably, so that of the resources of one key the last stays.
    added.insert(added.begin(), std::make_move_iterator(resources_.begin()),
                 std::make_move_iterator(resources_.end()));
    resources_ = std::move(added);
    if (!std::is_sorted(resources_.begin(), resources_.end(), KeyLess))
        std::stable_sort(resources_.begin(), resources_.end(), KeyLess);
    size_t kept = 0;
    for (size_t i = 0; i < resources_.size(); i++) {
        if (i + 1 < resources_.size() && !KeyLess(resources_[i], resources_[i + 1]))
            continue;
        if (kept != i)
            resources_[kept] = std::move(resources_[i]);
        kept++;
    }
    resources_.erase(resources_.begin() + static_cast<std::ptrdiff_t>(kept), resources_.end());
}

void ResourceTree::Remove(const ResourceId &type, const ResourceId &name)
{
    RemoveIf([&](const Resource &r) { return r.type == type && r.name == name; });
}

void ResourceTree::RemoveIf(const std::function<bool(const Resource &)> &which)
{
    resources_.erase(std::remove_if(resources_.begin(), resources_.end(), which), resources_.end());
}

void ResourceTree::Replace(Resource resource)
{
    Remove(resource.type, resource.name);
    Set(std::move(resource));
}

ResourceSection ResourceTree::Layout(uint32_t sectionRva) const
{
    // The tables, the data entries, the name strings; then the data.
    DirectoryShape shape = ShapeOf(resources_);
    ResourceSection section;
    section.directory.resize(shape.tablesSize + DataEntry::kBytes * resources_.size());
    DirectoryWriter writer(section.directory, static_cast<uint32_t>(section.directory.size()));
    WriteTables(resources_, shape, writer);
    section.directory.insert(section.directory.end(), writer.Strings().begin(), writer.Strings().end());
    section.directory.resize(AlignUp(section.directory.size(), kDataAlignment));
    PlaceData(resources_, shape.tablesSize, sectionRva, section);
    return section;
}

void ResourceTree::Write(OutputFile &out, const ResourceSection &section) const
{
    out.Write(section.directory.data(), section.directory.size());
    uint64_t end = section.directory.size();
    for (size_t i = 0; i < resources_.size(); i++) {
        out.WriteZeros(section.dataOffsets[i] - end);
        resources_[i].data.WriteTo(out);
        end = section.dataOffsets[i] + resources_[i].data.Size();
    }
}
