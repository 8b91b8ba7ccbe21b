/*
 * Opens a file table for reading, whether the file is a launcher or a bare table. The constructor
 * locates the table, maps it, checks all of it and only then collects the entries. Those entries
 * point into the mapping, so they are valid only while the mapping lives. Failures are thrown as
 * errors that name the file and, for a malformed table, the field at fault.
 */
#include "table_reader.h"

#include "error.h"
#include "pe_image.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

const char *FieldOf(TableError error)
{
    switch (error) {
    case kTableNoCount:
    case kTableBadCount: return "count";
    case kTableEntryTruncated: return "name and size";
    case kTableNameUnterminated:
    case kTableNameEmpty: return "name";
    default: return "size";
    }
}

// Whether file starts as a PE image does ("MZ"); throws PackError when it cannot be opened.
bool StartsWithMz(const fs::path &file)
{
    // A file shorter than two bytes fails the length test below, so it is treated as a bare table.
    char magic[2] = {};
    size_t got = platform::File::OpenForReading(file).ReadAt(magic, 2, 0);
    return got == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

// Where the table lies in file; a launcher's resources go to resources.
FileRange FindTable(const fs::path &file, std::optional<ResourceTree> &resources)
{
    if (!StartsWithMz(file)) {
        // The error_code form reports failure without throwing, so the error raised below can
        // carry the file's name.
        std::error_code ec;
        uint64_t size = fs::file_size(file, ec);
        if (ec)
            throw FileError(file.string(), ec.message());
        return {file, 0, size, true};
    }
    resources.emplace(PeImage(file));
    const Resource *table =
        resources->Find(ResourceId::Name("FILE"), ResourceId::Number(132), ResourceId::Number(1033));
    if (!table)
        throw FileError(file.string(), "holds no file table (resource FILE, ID 132, language 1033)");
    return std::get<FileRange>(table->data.pieces.front());
}

} // namespace

TableView::TableView(const fs::path &file)
{
    FileRange range = FindTable(file, resources_);
    // Table offsets and sizes are 32-bit; this check makes the narrowing cast further down
    // lossless.
    if (range.size > UINT32_MAX)
        throw FileError(file, "the table is " + std::to_string(range.size) +
                                           " bytes; the format holds at most 4 GiB - 1");
    // Stands in for an empty file, which is never mapped: with size 0 the check below stops at the
    // missing count and reports that.
    const unsigned char *table = reinterpret_cast<const unsigned char *>("");
    if (range.size > 0) {
        // The mapping runs from the start of the file to the end of the table, so a table at
        // offset 1000 with 500 bytes maps 1500.
        size_t size = range.offset + range.size;
        map_.address = platform::MapForReading(platform::File::OpenForReading(file), size);
        map_.size = size;
        table = map_.address + range.offset;
    }

    uint32_t size = static_cast<uint32_t>(range.size);
    TableCheck check;
    if (CheckFileTable(table, size, &check) != kTableOk) {
        std::string where = check.error == kTableNoCount || check.error == kTableBadCount
                                ? std::string("file table")
                                : "file table entry " + std::to_string(check.entry + 1) + " of " +
                                      std::to_string(check.count) + " at offset " + std::to_string(check.offset);
        throw FileError(file, where + ", " + FieldOf(check.error) +
                                           " field: " + TableErrorText(check.error));
    }
    // CheckFileTable tolerates trailing bytes, but here the last entry must end exactly where the
    // table does.
    if (check.offset != size)
        throw FileError(file, "file table: " + std::to_string(size - check.offset) +
                                           " bytes follow the last entry, which ends at offset " +
                                           std::to_string(check.offset));
    // The result of ReadFileEntry needs no test: CheckFileTable has just walked these same offsets
    // successfully.
    for (uint32_t offset = kTableHeaderSize; entries_.size() < size_t(check.count);) {
        FileEntry entry;
        ReadFileEntry(table, size, offset, &entry);
        entries_.push_back(entry);
        offset = entry.next;
    }
}

TableView::Mapping::~Mapping()
{
    // The address is null when the table was empty and nothing was mapped.
    if (address)
        platform::Unmap(address, size);
}
