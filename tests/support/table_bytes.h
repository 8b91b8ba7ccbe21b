// Builds FileTable bytes for tests, well-formed or deliberately broken.
#ifndef TESTS_TABLE_BYTES_H
#define TESTS_TABLE_BYTES_H

#include <cstdint>
#include <string>
#include <vector>

#include "file_table.h"

struct TestEntry {
    std::string name; // up to 32 bytes; exactly 32 leaves no NUL in the field
    std::string data;
};

// A table of entries, names zero-filled to 32 bytes.
std::string MakeTable(const std::vector<TestEntry> &entries);

// Overwrites the little-endian 32-bit field at offset.
void SetUint32(std::string &table, size_t offset, uint32_t value);

// Contents for a test file: the same bytes for the same seed, other bytes for another.
std::string TestBytes(size_t size, unsigned seed);

// The file table's resource as wrestool names it: "'FILE'/132/1033" (type/name/language, as
// a listing shows them), and the options that select it for -x.
std::string TableResourceKey();
std::vector<std::string> TableResourceOptions();

// Offset of entry index in a table made by MakeTable(entries).
size_t EntryOffset(const std::vector<TestEntry> &entries, size_t index);

// A table made from entries and broken, with what the launcher's reader finds wrong and at
// which entry.
struct Malformed {
    std::string what;
    std::string table;
    TableError error;
    int32_t entry;
};

// The table of entries cut to every shorter size.
std::vector<Malformed> Truncations(const std::vector<TestEntry> &entries);
// Counts of no entries, negative or past the end; sizes of each entry's data that run past
// the end, signed and unsigned extremes, and sizes with which the next offset would wrap round.
std::vector<Malformed> BadCountsAndSizes(const std::vector<TestEntry> &entries);
// Each entry's name without its NUL, and empty.
std::vector<Malformed> BadNames(const std::vector<TestEntry> &entries);

#endif
