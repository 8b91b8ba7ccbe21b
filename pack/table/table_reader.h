// The file table of a launcher, or of a raw table file, mapped read-only and checked whole.
#ifndef PACK_TABLE_TABLE_READER_H
#define PACK_TABLE_TABLE_READER_H

#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include "file_table.h"
#include "pe/authenticode.h"
#include "pe/resource_tree.h"

// A launcher or a raw table file, as list, verify and extract read it: its file table, and for
// a launcher its resources, table language and signature.
class PackedFile {
public:
    // Finds the table (resource FILE/132 of a PE image, in any one language, else the whole
    // file) and checks every entry; throws PackError saying which entry, offset and field is
    // wrong, or that the image holds tables in more than one language.
    explicit PackedFile(const std::filesystem::path &file);

    const std::vector<FileEntry> &Entries() const { return entries_; }
    // Where an entry's data lies in the file, for reading it in place.
    FileRange EntryRange(const FileEntry &entry) const;
    // The resources of a launcher, read once with its table; null for a raw table.
    const ResourceTree *Resources() const { return resources_ ? &*resources_ : nullptr; }
    // The language of a launcher's table; none for a raw table.
    const std::optional<ResourceId> &Language() const { return language_; }
    // The bytes of the table after its last entry, which the launcher ignores, and the line
    // that says so: "file table: 1 byte follows the last entry, which ends at offset N".
    uint32_t TrailingBytes() const { return trailing_; }
    std::string TrailingBytesText() const;
    // A launcher's signatures, read and checked; none for a raw table.
    Authenticode Signatures() const;

    // An entry's name, copied out of the mapping.
    using Name = std::array<char, kEntryNameSize>;

private:
    void CheckWalk(TableError error, const TableCheck &check, uint32_t size);

    struct Mapping {
        const unsigned char *address = nullptr;
        size_t size = 0;
        Mapping() = default;
        Mapping(const Mapping &) = delete;
        Mapping &operator=(const Mapping &) = delete;
        ~Mapping();
    };

    std::filesystem::path file_;
    Mapping map_; // first, so that it outlives the entries that point into it
    std::vector<FileEntry> entries_; // names in names_
    std::vector<Name> names_;
    std::optional<ResourceTree> resources_;
    std::optional<ResourceId> language_;
    uint32_t tableEnd_ = 0, trailing_ = 0;
};

#endif
