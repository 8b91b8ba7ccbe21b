/*
 * Reads the resource directory of a PE image into one flat list, lets that list be changed, and
 * lays it out again as a new section. The reader walks the three levels of tables, type, name and
 * language, and the constructor passes what it finds to Set, which keeps the list sorted with one
 * resource per key. Grouping and layout depend on that order. Layout fixes the offsets for a given
 * section address and Write then puts out the directory and the data, so the list must not change
 * between the two calls.
 */
#include "resource_tree.h"

#include <algorithm>
#include <set>

#include "little_endian.h"
#include "numbers.h"

namespace {

// The record sizes are those of the PE format. The alignment applies to the end of the directory
// and to the start of each resource's data.
enum : uint32_t {
    kTableHeaderBytes = 16,
    kTableEntryBytes = 8,
    kDataEntryBytes = 16,
    kHighBit = 0x80000000, // in an entry: a name rather than a number; a table rather than data
    kDataAlignment = 8,
};

const char *const kLevelNames[] = {"type", "name", "language"};

// Folds only a to z; other letters compare by their UTF-16 units.
char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }

// The directory of one image, read on demand: an image's resources may include a large table.
class DirectoryReader {
public:
    explicit DirectoryReader(const PeImage &image) : image_(image)
    {
        DataDirectory directory = image.Directory(kResourceDirectory);
        span_ = image.RvaRange(directory.address, directory.size);
    }

    // The one resource is a scratch record for the path walked so far: the type and name set by
    // the outer levels stay in place while the inner levels run, and each leaf adds a copy of it
    // to the list. The level never passes 2, because a table found there is an error.
    void ReadTable(uint32_t offset, int level, Resource &resource, std::vector<Resource> &resources)
    {
        // Offsets come from the image and could lead back to a table already read. Refusing a
        // second visit ends such loops, and also refuses two entries that share a table.
        if (!seen_.insert(offset).second)
            throw Error("the table at offset " + std::to_string(offset) + " is reached twice");
        ByteView header = Bytes(offset, kTableHeaderBytes);
        // Named and numbered entries are counted separately but lie in one array: 1 named and 2
        // numbered make 3 entries, 24 bytes after the header.
        uint32_t count = uint32_t(header.U16(12)) + header.U16(14);
        ByteView entries = Bytes(offset + kTableHeaderBytes, kTableEntryBytes * count);
        for (uint32_t i = 0; i < count; i++) {
            uint32_t id = entries.U32(kTableEntryBytes * i);
            uint32_t target = entries.U32(kTableEntryBytes * i + 4);
            ResourceId &key = level == 0 ? resource.type : level == 1 ? resource.name : resource.language;
            // With the high bit set, the rest is the offset of a name string: 0x80000120 means the
            // name at 0x120, while 0x10 is simply the number 16.
            key = id & kHighBit ? ReadName(id & ~kHighBit) : ResourceId::Number(id);
            bool isTable = target & kHighBit;
            // The first two levels must lead to tables and the third to data; anything else would
            // not fit a key of type, name and language.
            if (isTable != (level < 2))
                throw Error(std::string("a ") + kLevelNames[level] + " entry (" + key.Text() + ") points to " +
                            (isTable ? "a table instead of data" : "data instead of a table"));
            if (isTable) {
                ReadTable(target & ~kHighBit, level + 1, resource, resources);
                continue;
            }
            ByteView entry = Bytes(target, kDataEntryBytes);
            // A data entry holds an address relative to the image, unlike tables and names, whose
            // offsets count from the start of the directory. So it is looked up in the image and
            // may lie outside the directory.
            auto data = image_.FindRva(entry.U32(0), entry.U32(4));
            if (!data)
                throw Error("the data of " + resource.type.Text() + "/" + resource.name.Text() + "/" +
                            key.Text() + " is not within one section");
            resource.data.pieces = {*data};
            resource.codePage = entry.U32(8);
            resources.push_back(resource);
        }
    }

private:
    ResourceId ReadName(uint32_t offset)
    {
        // A name is a 16-bit count of units followed by the units, with no terminator; the count
        // is read first so that the second read can be bounded by it.
        uint32_t length = Bytes(offset, 2).U16(0);
        ByteView units = Bytes(offset + 2, 2 * length);
        ResourceId id;
        id.isName = true;
        for (uint32_t i = 0; i < length; i++)
            id.name.push_back(static_cast<char16_t>(units.U16(2 * i)));
        return id;
    }

    // size bytes at offset in the directory.
    ByteView Bytes(uint64_t offset, uint64_t size)
    {
        // Both values are 64-bit, so the sum of the 32-bit offsets and sizes passed in cannot wrap
        // round and slip past the check.
        if (offset + size > span_.size)
            throw Error("a table or name at offset " + std::to_string(offset) +
                        " runs past the end of the directory");
        return ByteView::Holding(image_.Read(FileRange{span_.path, span_.offset + offset, size, false}),
                                 image_.Name() + ": resource directory", offset);
    }

    PackError Error(const std::string &what) const { return image_.Error("resource directory: " + what); }

    // Held by reference: the image must outlive the reader.
    const PeImage &image_;
    FileRange span_;
    std::set<uint32_t> seen_;
};

// The resources sharing a type, or a type and a name: [first, first + count) of the list.
struct Group {
    size_t first;
    size_t count;
};

// Finds runs of equal neighbours, so the list must be sorted. Types 3, 3, 16 give the groups {0,
// 2} and {2, 1}. With byName, the range is split by name as well.
std::vector<Group> GroupBy(const std::vector<Resource> &resources, Group within, bool byName)
{
    std::vector<Group> groups;
    for (size_t i = within.first; i < within.first + within.count; i++) {
        // The first item of the range starts a group whatever precedes it; without this test it
        // could be compared with an item outside the range while there is no group to add to.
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
    // The directory must already have its full size for tables and data entries, as tables are
    // written in place. The strings are kept apart, and their offsets hold only if they are
    // appended exactly at stringsOffset.
    DirectoryWriter(std::vector<unsigned char> &directory, uint32_t stringsOffset)
        : directory_(directory), stringsOffset_(stringsOffset)
    {
    }

    // A table at offset whose entries are (id, target) pairs, names first as the list is sorted.
    void Table(uint32_t offset, const std::vector<std::pair<const ResourceId *, uint32_t>> &entries)
    {
        unsigned char *p = directory_.data() + offset;
        auto named = std::count_if(entries.begin(), entries.end(), [](auto &e) { return e.first->isName; });
        // The first 12 bytes of the header are left as they are, zero from the resize in Layout.
        PutUint16(p + 12, static_cast<uint16_t>(named));
        PutUint16(p + 14, static_cast<uint16_t>(entries.size() - named));
        p += kTableHeaderBytes;
        for (const auto &[id, target] : entries) {
            PutUint32(p, id->isName ? (String(id->name) | kHighBit) : id->number);
            PutUint32(p + 4, target);
            p += kTableEntryBytes;
        }
    }

    const std::vector<unsigned char> &Strings() const { return strings_; }

private:
    // Appends a counted string and returns its offset in the directory, not in strings_. A name of
    // 3 units takes 2 + 6 = 8 bytes. A name used by two entries is stored twice.
    uint32_t String(const std::u16string &name)
    {
        uint32_t offset = stringsOffset_ + static_cast<uint32_t>(strings_.size());
        strings_.resize(strings_.size() + 2 + 2 * name.size());
        // Taken after the resize, which may move the buffer.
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

uint32_t TableSize(size_t entries) { return kTableHeaderBytes + kTableEntryBytes * static_cast<uint32_t>(entries); }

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
    // For messages only: units outside printable ASCII become "?", so different names can give the
    // same text.
    for (char16_t c : name)
        text += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    return text + "\"";
}

// Exact, including case, so "Icon" and "ICON" are two resources that sort side by side.
bool operator==(const ResourceId &a, const ResourceId &b)
{
    return a.isName == b.isName && a.number == b.number && a.name == b.name;
}

bool operator<(const ResourceId &a, const ResourceId &b)
{
    // Names sort before numbers, as the format wants them in a table; DirectoryWriter counts on it
    // when it writes the two counts.
    if (a.isName != b.isName)
        return a.isName;
    if (!a.isName)
        return a.number < b.number;
    // The loader compares names without regard to case; the exact units only break ties.
    auto folded = [](char16_t x, char16_t y) { return FoldAscii(x) < FoldAscii(y); };
    // Folding puts "a" before "B", where the plain units would put "B" first. Names that fold
    // alike fall through both tests to the exact comparison, so two names tie only when they are
    // equal, in agreement with ==.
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
    // An image without resources gives an empty tree, not an error.
    if (directory.address == 0 || directory.size == 0)
        return;
    Resource resource;
    std::vector<Resource> found;
    DirectoryReader(image).ReadTable(0, 0, resource, found);
    // Goes through Set rather than taking the list as it is, so the image's own order does not
    // matter and, of two resources with one key, the later wins.
    for (auto &each : found)
        Set(std::move(each));
}

const Resource *ResourceTree::Find(const ResourceId &type, const ResourceId &name,
                                   const ResourceId &language) const
{
    for (const auto &resource : resources_)
        if (resource.type == type && resource.name == name && resource.language == language)
            return &resource;
    return nullptr;
}

void ResourceTree::Set(Resource resource)
{
    auto at = std::lower_bound(resources_.begin(), resources_.end(), resource, KeyLess);
    // lower_bound gives the first resource not less than the new one; if the new one is not less
    // either, the keys are equal and it takes that place. Otherwise it goes in front, which keeps
    // the order.
    if (at != resources_.end() && !KeyLess(resource, *at))
        *at = std::move(resource);
    else
        resources_.insert(at, std::move(resource));
}

void ResourceTree::Remove(const ResourceId &type, const ResourceId &name)
{
    resources_.erase(std::remove_if(resources_.begin(), resources_.end(),
                                    [&](const Resource &r) { return r.type == type && r.name == name; }),
                     resources_.end());
}

void ResourceTree::Replace(Resource resource)
{
    // Removes the resource in all its languages, where Set alone would replace just the one with
    // the same language. It must come before the move, which may empty the type and name.
    Remove(resource.type, resource.name);
    Set(std::move(resource));
}

// Table sizes are added up first because a table's entries point to tables further on. One type
// with two names of one language each gives the root at 0 (24 bytes), the name table at 24 (32
// bytes), language tables at 56 and 80 (24 bytes each), data entries at 104 and strings at 136. An
// empty tree gives a lone root table of 16 bytes.
ResourceSection ResourceTree::Layout(uint32_t sectionRva) const
{
    // Breadth first: the root, the name tables of each type, the language tables of each name;
    // then the data entries, the name strings, and the data.
    std::vector<Group> types = GroupBy(resources_, {0, resources_.size()}, false);
    std::vector<std::vector<Group>> names;
    uint32_t tablesSize = TableSize(types.size());
    for (const auto &type : types) {
        names.push_back(GroupBy(resources_, type, true));
        tablesSize += TableSize(names.back().size());
        for (const auto &name : names.back())
            tablesSize += TableSize(name.count);
    }
    uint32_t dataEntries = tablesSize;
    ResourceSection section;
    section.directory.resize(dataEntries + kDataEntryBytes * resources_.size());
    DirectoryWriter writer(section.directory, static_cast<uint32_t>(section.directory.size()));

    uint32_t typeTable = TableSize(types.size());
    // Two cursors run side by side: typeTable over the tables listing names, nameTable over those
    // listing languages, which start after the last of the former. They must advance in the order
    // in which the sizes were added up.
    uint32_t nameTable = typeTable;
    for (const auto &typeNames : names)
        nameTable += TableSize(typeNames.size());
    std::vector<std::pair<const ResourceId *, uint32_t>> rootEntries;
    for (size_t t = 0; t < types.size(); t++) {
        rootEntries.push_back({&resources_[types[t].first].type, typeTable | kHighBit});
        std::vector<std::pair<const ResourceId *, uint32_t>> typeEntries;
        for (const auto &name : names[t]) {
            typeEntries.push_back({&resources_[name.first].name, nameTable | kHighBit});
            std::vector<std::pair<const ResourceId *, uint32_t>> languageEntries;
            for (size_t i = name.first; i < name.first + name.count; i++)
                languageEntries.push_back(
                    {&resources_[i].language, dataEntries + kDataEntryBytes * static_cast<uint32_t>(i)});
            writer.Table(nameTable, languageEntries);
            nameTable += TableSize(name.count);
        }
        writer.Table(typeTable, typeEntries);
        typeTable += TableSize(names[t].size());
    }
    writer.Table(0, rootEntries);

    // Must come after the last table is written, since writing tables is what collects the
    // strings.
    section.directory.insert(section.directory.end(), writer.Strings().begin(), writer.Strings().end());
    section.directory.resize(AlignUp(section.directory.size(), kDataAlignment));
    uint64_t end = section.directory.size();
    for (size_t i = 0; i < resources_.size(); i++) {
        uint64_t offset = AlignUp(end, kDataAlignment);
        uint64_t size = resources_[i].data.Size();
        end = offset + size;
        // Data entries hold 32-bit addresses, so the end is checked in 64 bits before the casts
        // below cut it down.
        if (sectionRva + end > UINT32_MAX)
            throw PackError("the resources would take " + std::to_string(end) +
                            " bytes, more than a 32-bit image can hold");
        unsigned char *entry = section.directory.data() + dataEntries + kDataEntryBytes * i;
        // An address in the image, hence the section's RVA is added; the layout is good only for a
        // section placed there. dataOffsets keeps the plain offset for Write.
        PutUint32(entry, sectionRva + static_cast<uint32_t>(offset));
        PutUint32(entry + 4, static_cast<uint32_t>(size));
        PutUint32(entry + 8, resources_[i].codePage);
        section.dataOffsets.push_back(static_cast<uint32_t>(offset));
    }
    section.size = static_cast<uint32_t>(end);
    return section;
}

void ResourceTree::Write(OutputFile &out, const ResourceSection &section) const
{
    out.Write(section.directory.data(), section.directory.size());
    uint64_t end = section.directory.size();
    for (size_t i = 0; i < resources_.size(); i++) {
        // Fills the gap left by alignment: data of 10 bytes at offset 136 ends at 146, and 6 zeros
        // bring the next to 152. The section must come from Layout on this same list, or the gaps
        // would not match the sizes.
        out.WriteZeros(section.dataOffsets[i] - end);
        resources_[i].data.WriteTo(out);
        end = section.dataOffsets[i] + resources_[i].data.Size();
    }
}
