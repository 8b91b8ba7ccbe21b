// The FileTable format: the one definition that the launcher and launcher-pack share.
//
//   offset 0   int32   count      number of entries, at least 1
//   offset 4           entries    count FileEntry records, back to back
//
//   FileEntry: char name[32] (NUL inside the field), uint32 size, then size bytes of data.
//
// All integers are little-endian. Every read is checked against the table's size, so a
// malformed table can never make a reader go past its end. Plain C-style code: the launcher
// compiles it without the C++ runtime.
#ifndef FILE_TABLE_H
#define FILE_TABLE_H

// Where the table lives in a launcher: FILE_TABLE_TYPE and FILE_TABLE_ID, beside the
// launcher's other resources.
#include "launcher_resources.h"

#ifndef RC_INVOKED
#include <stdint.h>

// The entry the launcher starts once it has written them all.
#define SETUP_PROGRAM_NAME "setup.exe"

enum {
    kTableHeaderSize = 4,
    kEntryNameSize = 32,
    kEntryHeaderSize = 36,
    kMaxNameLength = kEntryNameSize - 1,
};

enum TableError {
    kTableOk = 0,
    kTableNoCount,          // shorter than the count field
    kTableBadCount,         // count is 0 or negative
    kTableEntryTruncated,   // the entry's name and size fields run past the end
    kTableNameUnterminated, // no NUL inside the 32-byte name field
    kTableNameEmpty,        // the name field starts with NUL
    kTableDataTruncated,    // the entry's data runs past the end
};

struct FileEntry {
    const char *name;          // NUL-terminated, inside the table
    uint32_t nameLength;
    uint32_t size;
    const unsigned char *data; // size bytes, inside the table
    uint32_t next;             // offset of the following entry
};

// Where a table walk stopped, and why.
struct TableCheck {
    TableError error;
    int32_t count;         // the count field, when it could be read
    int32_t entry;         // index of the offending entry
    uint32_t offset;       // offset of the offending entry, or the end of the last one
    uint32_t longestName;  // the longest name among the entries
};

// Reads the count field. Fails with kTableNoCount or kTableBadCount.
TableError ReadFileCount(const unsigned char *table, uint32_t tableSize, int32_t *count);

// Reads the entry that starts at offset; fills entry only on success.
TableError ReadFileEntry(const unsigned char *table, uint32_t tableSize, uint32_t offset,
                         FileEntry *entry);

// Walks the whole table. On success check->offset is where the last entry ends; bytes after
// it are tolerated, as the count alone defines the walk.
TableError CheckFileTable(const unsigned char *table, uint32_t tableSize, TableCheck *check);

// A short description of the error, for messages: "data runs past the end of the table".
const char *TableErrorText(TableError error);

#endif // RC_INVOKED
#endif
