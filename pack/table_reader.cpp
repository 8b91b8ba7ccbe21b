#include "table_reader.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "error.h"
#include "file_table.h"
#include "pe_image.h"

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
    case kTableDataTruncated: return "size";
    case kTableOk: break; // not a failure: no field to name
    }
    return "";
}

// Whether file starts as a PE image does ("MZ"); throws PackError when it cannot be opened.
bool StartsWithMz(const fs::path &file)
{
    char magic[2] = {};
    FILE *in = std::fopen(file.string().c_str(), "rb");
    if (!in)
        throw FileError(file.string(), std::string("cannot open: ") + std::strerror(errno));
    size_t got = std::fread(magic, 1, 2, in);
    std::fclose(in);
    return got == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

// Where the table lies in file; a launcher's resources go to resources.
FileRange FindTable(const fs::path &file, std::optional<ResourceTree> &resources)
{
    if (!StartsWithMz(file)) {
        std::error_code ec;
        uint64_t size = fs::file_size(file, ec);
        if (ec)
            throw FileError(file.string(), ec.message());
        return {file, 0, size, true};
    }
    PeImage image(file);
    CheckLauncherImage(image);
    resources.emplace(image);
    // The launcher finds its table by type and ID alone, in whichever language the machine
    // prefers: a table in any language is the table, and two are two different launchers.
    std::vector<const Resource *> tables =
        resources->FindAllLanguages(ResourceId::Name(FILE_TABLE_TYPE), ResourceId::Number(FILE_TABLE_ID));
    if (tables.empty())
        throw FileError(file.string(), "holds no file table (resource " FILE_TABLE_TYPE ", ID " +
                                           std::to_string(FILE_TABLE_ID) + ")");
    if (tables.size() > 1) {
        std::string languages;
        for (const Resource *table : tables)
            languages += (languages.empty() ? "" : tables.back() == table ? " and " : ", ") + table->language.Text();
        throw FileError(file.string(), "holds a file table in each of the languages " + languages +
                                           "; which one the launcher writes depends on the machine's "
                                           "language (packing over it leaves one)");
    }
    return std::get<FileRange>(tables.front()->data.pieces.front());
}

} // namespace

TableView::TableView(const fs::path &file) : file_(file)
{
    FileRange range = FindTable(file, resources_);
    if (range.size > UINT32_MAX)
        throw FileError(file.string(), "the table is " + std::to_string(range.size) +
                                           " bytes; the format holds at most 4 GiB - 1");
    const unsigned char *table = reinterpret_cast<const unsigned char *>("");
    if (range.size > 0) {
        int fd = open(file.c_str(), O_RDONLY);
        if (fd < 0)
            throw FileError(file.string(), std::string("cannot open: ") + std::strerror(errno));
        size_t size = range.offset + range.size;
        void *address = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        int mapErrno = errno;
        close(fd);
        if (address == MAP_FAILED)
            throw FileError(file.string(), std::string("cannot map: ") + std::strerror(mapErrno));
        map_.address = address;
        map_.size = size;
        table = static_cast<const unsigned char *>(address) + range.offset;
    }

    uint32_t size = static_cast<uint32_t>(range.size);
    TableCheck check;
    if (CheckFileTable(table, size, &check) != kTableOk) {
        std::string where = check.error == kTableNoCount || check.error == kTableBadCount
                                ? std::string("file table")
                                : "file table entry " + std::to_string(check.entry + 1) + " of " +
                                      std::to_string(check.count) + " at offset " + std::to_string(check.offset);
        throw FileError(file.string(), where + ", " + FieldOf(check.error) +
                                           " field: " + TableErrorText(check.error));
    }
    if (check.offset != size)
        throw FileError(file.string(), "file table: " + std::to_string(size - check.offset) +
                                           " bytes follow the last entry, which ends at offset " +
                                           std::to_string(check.offset));
    for (uint32_t offset = kTableHeaderSize; entries_.size() < size_t(check.count);) {
        FileEntry entry;
        ReadFileEntry(table, size, offset, &entry);
        entries_.push_back(entry);
        offset = entry.next;
    }
}

FileRange TableView::EntryRange(const FileEntry &entry) const
{
    uint64_t offset = map_.address ? entry.data - static_cast<const unsigned char *>(map_.address) : 0;
    return {file_, offset, entry.size, false};
}

TableView::Mapping::~Mapping()
{
    if (address)
        munmap(address, size);
}
