// Builds FileTable bytes for tests, well-formed or deliberately broken.
#ifndef TESTS_TABLE_BYTES_H
#define TESTS_TABLE_BYTES_H

#include <cstdint>
#include <string>
#include <vector>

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

#endif
