/*
 * Finds a file table in a launcher's resources, or takes a whole non-PE file as one, then maps it
 * and checks it before any entry is used. The constructor does all of this in order: locate, map,
 * check, size the vectors, read the entries. Each entry's name is copied out, while its data
 * pointer still leads into the mapping and serves to work out a file offset. An object that was
 * constructed therefore holds a table that passed the check.
 */
#include "table/table_reader.h"

#include <cstring>

#include "base/error.h"
#include "file_table.h"
#include "pe/pe_image.h"
#include "platform/platform.h"
#include "table/inputs.h"
#include "table/table_resource.h"

namespace fs = std::filesystem;

namespace {

// Names the field at fault for CheckWalk's message. The switch has no default, so a compiler can
// warn when a new TableError is not handled.
const char *FieldOf(TableError error)
{
    switch (error) {
    case kTableNoCount:
    case kTableBadCount: return "count";
    case kTableEntryTruncated: return "name and size";
    case kTableNameUnterminated:
    case kTableNameEmpty: return "name";
    case kTableDataTruncated: return "size";
    case kTableOk: break; // not a failure: no field to name
    }
    return "";
}

// Whether file starts as a PE image does ("MZ"); throws PackError when it cannot be opened.
bool StartsWithMz(const fs::path &file)
{
    char magic[2] = {};
    // A file of fewer than two bytes gives a short read and so counts as no PE image; FindTable
    // then takes it for a raw table.
    size_t got = platform::File::OpenForReading(file).ReadAt(magic, 2, 0);
    return got == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

// What FindTable finds in a launcher besides the table.
struct FoundTable {
    std::optional<ResourceTree> resources;
    std::optional<ResourceId> language;
};

// Where the table lies in file; what else a launcher holds goes to launcher.
FileRange FindTable(const fs::path &file, FoundTable &launcher)
{
    // A raw table is the whole file, from offset 0 to its end, and launcher is left empty, which
    // later marks the file as no launcher.
    if (!StartsWithMz(file)) {
        std::error_code ec;
        uint64_t size = fs::file_size(file, ec);
        if (ec)
            throw FileError(file, platform::ErrorText(ec, file));
        return {file, 0, size, true};
    }
    PeImage image(file);
    CheckLauncherImage(image);
    // The tree is built in the caller's object, not in a local, because the constructor keeps it.
    // The pointers in tables lead into it, so it must not be moved before the range is copied out.
    std::optional<ResourceTree> &resources = launcher.resources;
    resources.emplace(image);
    // A table in any language is the table, and two are two different launchers.
    std::vector<const Resource *> tables = FindTableResources(*resources);
    if (tables.empty())
        throw FileError(file, "holds no file table (resource " FILE_TABLE_TYPE ", ID " +
                                           std::to_string(FILE_TABLE_ID) + ")");
    if (tables.size() > 1) {
        std::string languages;
        // Joins the languages as "A, B and C": no separator before the first, " and " before the
        // last, a comma before the others.
        for (const Resource *table : tables)
            languages += (languages.empty() ? "" : tables.back() == table ? " and " : ", ") + table->language.Text();
        throw FileError(file, "holds a file table in each of the languages " + languages +
                                           "; which one the launcher writes depends on the machine's "
                                           "language (packing over it leaves one)");
    }
    launcher.language = tables.front()->language;
    // std::get throws std::bad_variant_access if the first piece is not a range of the file.
    return std::get<FileRange>(tables.front()->data.pieces.front());
}

} // namespace

// The walk of a mapped table, for platform::ReadMapped: it allocates nothing, and copies the
// names out, so that nothing reads the mapping afterwards.
struct TableWalk {
    // Check must succeed before Read runs, and both vectors must be resized in between. The walk
    // holds pointers to them, so it sees their new size.
    const unsigned char *table;
    uint32_t size;
    TableCheck check;
    TableError error;
    std::vector<FileEntry> *entries; // sized to the count once checked
    std::vector<PackedFile::Name> *names;

    static void Check(void *context)
    {
        auto walk = static_cast<TableWalk *>(context);
        walk->error = CheckFileTable(walk->table, walk->size, &walk->check);
    }
    static void Read(void *context)
    {
        auto walk = static_cast<TableWalk *>(context);
        // Entries vary in length, so each one's place is known only from the next offset of the
        // one before it.
        for (size_t i = 0, offset = kTableHeaderSize; i < walk->entries->size(); i++) {
            FileEntry &entry = (*walk->entries)[i];
            ReadFileEntry(walk->table, walk->size, static_cast<uint32_t>(offset), &entry);
            // The extra byte is the terminating zero, which keeps the copied name usable as a C
            // string.
            std::memcpy((*walk->names)[i].data(), entry.name, entry.nameLength + 1);
            // Points into names_, which must not be resized after this: its arrays would move and
            // leave the entries' names dangling.
            entry.name = (*walk->names)[i].data();
            offset = entry.next;
        }
    }
};

PackedFile::PackedFile(const fs::path &file) : file_(file)
{
    FoundTable launcher;
    FileRange range = FindTable(file, launcher);
    // Must be set before CheckWalk, which tells a launcher from a raw file by it.
    resources_ = std::move(launcher.resources);
    language_ = launcher.language;
    // Sizes are 32-bit from here on; without this test the cast for the walk would cut a larger
    // one short.
    if (range.size > UINT32_MAX)
        throw FileError(file, PastSizeField("the table", range.size));
    const unsigned char *table = reinterpret_cast<const unsigned char *>("");
    // An empty range is not mapped, since mapping zero bytes fails on common systems; the walk
    // gets a size of 0 instead.
    if (range.size > 0) {
        // Maps from the start of the file, not of the table: a table of 100 bytes at offset 4096
        // maps 4196 bytes. Mappings must start on a page boundary, and EntryRange relies on the
        // address being offset 0.
        size_t size = range.offset + range.size;
        map_.address = platform::MapForReading(platform::File::OpenForReading(file), size);
        // Stored before the walks, so that map_ is released with the right size if one of the
        // throws below ends the constructor.
        map_.size = size;
        table = map_.address + range.offset;
    }
    TableWalk walk{table, static_cast<uint32_t>(range.size), {}, kTableOk, &entries_, &names_};
    if (!platform::ReadMapped(TableWalk::Check, &walk))
        throw FileShrank(file);
    // Throws on a bad table, so the count is used to size the vectors only once it has been
    // checked.
    CheckWalk(walk.error, walk.check, walk.size);
    entries_.resize(static_cast<size_t>(walk.check.count));
    names_.resize(entries_.size());
    if (!platform::ReadMapped(TableWalk::Read, &walk))
        throw FileShrank(file);
}

void PackedFile::CheckWalk(TableError error, const TableCheck &check, uint32_t size)
{
    // No PE image, and a count its size cannot hold: most likely no table at all (a text file).
    bool counted = error != kTableNoCount && error != kTableBadCount;
    // Divides the room after the header instead of multiplying the count, so nothing can overflow.
    // With resources present the file is a launcher, and the detailed message below is used
    // instead.
    if (error != kTableOk && !resources_ && counted &&
        static_cast<uint64_t>(check.count) > (size - kTableHeaderSize) / kEntryHeaderSize)
        throw FileError(file_, "neither a launcher nor a file table: no PE image, and read as a table it would "
                               "hold " + std::to_string(check.count) + " entries, more than its " +
                               std::to_string(size) + " bytes can");
    if (error != kTableOk) {
        // check.entry counts from 0 and the message from 1: entry 0 of 3 is shown as "entry 1 of
        // 3". A wrong count belongs to no entry, so it names the table alone.
        std::string where = check.error == kTableNoCount || check.error == kTableBadCount
                                ? std::string("file table")
                                : "file table entry " + std::to_string(check.entry + 1) + " of " +
                                      std::to_string(check.count) + " at offset " + std::to_string(check.offset);
        throw FileError(file_, where + ", " + FieldOf(check.error) + " field: " + TableErrorText(check.error));
    }
    // The launcher reads its entries and ignores what follows them.
    tableEnd_ = check.offset;
    // After a successful check, offset is where the last entry ends: in a table of 120 bytes, an
    // offset of 100 leaves 20 trailing.
    trailing_ = size - check.offset;
}

std::string PackedFile::TrailingBytesText() const
{
    return "file table: " + std::to_string(trailing_) + (trailing_ == 1 ? " byte follows" : " bytes follow") +
           " the last entry, which ends at offset " + std::to_string(tableEnd_);
}

// Opens and reads the file again on each call, so the result reflects the file as it is then, not
// as it was when mapped.
Authenticode PackedFile::Signatures() const
{
    return resources_ ? ReadAuthenticode(PeImage(file_)) : Authenticode{};
}

FileRange PackedFile::EntryRange(const FileEntry &entry) const
{
    // The distance from the mapping's start is the offset in the file. entry must come from this
    // object's Entries(), as the subtraction means nothing for a pointer into another mapping.
    uint64_t offset = map_.address ? entry.data - static_cast<const unsigned char *>(map_.address) : 0;
    return {file_, offset, entry.size, false};
}

PackedFile::Mapping::~Mapping()
{
    // The address is null when the table was empty or the mapping never came about, and then there
    // is nothing to release.
    if (address)
        platform::Unmap(address, size);
}
