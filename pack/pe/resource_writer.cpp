// Laying the list of resources out as a resource section: the directory, breadth first, then
// the data; and writing it.
#include <algorithm>

#include "base/little_endian.h"
#include "base/numbers.h"
#include "pe/pe_layout.h"
#include "pe/resource_tree.h"

namespace {

enum : uint32_t {
    kDataAlignment = 8,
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
        DirectoryTableHeader{static_cast<uint16_t>(named), static_cast<uint16_t>(entries.size() - named)}.Put(p);
        p += DirectoryTableHeader::kBytes;
        for (const auto &[id, target] : entries) {
            DirectoryTableEntry{id->isName ? (String(id->name) | kDirectoryHighBit) : id->number, target}.Put(p);
            p += DirectoryTableEntry::kBytes;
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

uint32_t DirectoryTableSize(size_t entries)
{
    return DirectoryTableHeader::kBytes + DirectoryTableEntry::kBytes * static_cast<uint32_t>(entries);
}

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
    shape.tablesSize = DirectoryTableSize(shape.types.size());
    for (const auto &type : shape.types) {
        shape.names.push_back(GroupBy(resources, type, true));
        shape.tablesSize += DirectoryTableSize(shape.names.back().size());
        for (const auto &name : shape.names.back())
            shape.tablesSize += DirectoryTableSize(name.count);
    }
    return shape;
}

// Breadth first: the root, the name tables of each type, the language tables of each name. The
// data entries follow the tables, one for each resource in list order.
void WriteDirectories(const std::vector<Resource> &resources, const DirectoryShape &shape, DirectoryWriter &writer)
{
    uint32_t dataEntries = shape.tablesSize;
    uint32_t typeTable = DirectoryTableSize(shape.types.size());
    uint32_t nameTable = typeTable;
    for (const auto &typeNames : shape.names)
        nameTable += DirectoryTableSize(typeNames.size());
    std::vector<std::pair<const ResourceId *, uint32_t>> rootEntries;
    for (size_t t = 0; t < shape.types.size(); t++) {
        rootEntries.push_back({&resources[shape.types[t].first].type, typeTable | kDirectoryHighBit});
        std::vector<std::pair<const ResourceId *, uint32_t>> typeEntries;
        for (const auto &name : shape.names[t]) {
            typeEntries.push_back({&resources[name.first].name, nameTable | kDirectoryHighBit});
            std::vector<std::pair<const ResourceId *, uint32_t>> languageEntries;
            for (size_t i = name.first; i < name.first + name.count; i++)
                languageEntries.push_back(
                    {&resources[i].language, dataEntries + ResourceDataEntry::kBytes * static_cast<uint32_t>(i)});
            writer.Table(nameTable, languageEntries);
            nameTable += DirectoryTableSize(name.count);
        }
        writer.Table(typeTable, typeEntries);
        typeTable += DirectoryTableSize(shape.names[t].size());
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
        ResourceDataEntry{sectionRva + static_cast<uint32_t>(offset), static_cast<uint32_t>(size),
                          resources[i].codePage}
            .Put(section.directory.data() + dataEntries + ResourceDataEntry::kBytes * i);
        section.dataOffsets.push_back(static_cast<uint32_t>(offset));
    }
    section.size = static_cast<uint32_t>(end);
}

} // namespace

ResourceSection ResourceTree::Layout(uint32_t sectionRva) const
{
    // The tables, the data entries, the name strings; then the data.
    DirectoryShape shape = ShapeOf(resources_);
    ResourceSection section;
    section.directory.resize(shape.tablesSize + ResourceDataEntry::kBytes * resources_.size());
    DirectoryWriter writer(section.directory, static_cast<uint32_t>(section.directory.size()));
    WriteDirectories(resources_, shape, writer);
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
