// Fuzzes the table reader that the launcher and launcher-pack share: checks the input as a
// table, then walks it the way the launcher does and reads every byte it is handed, so that
// AddressSanitizer sees any read past the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "file_table.h"

namespace {

// A result no reader may give aborts the run, even when it stays inside the input.
void Expect(bool condition)
{
    if (!condition)
        std::abort();
}

volatile unsigned char sink;

void ReadAll(const unsigned char *bytes, size_t size)
{
    unsigned char sum = 0;
    for (size_t i = 0; i < size; i++)
        sum += bytes[i];
    sink = sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > UINT32_MAX)
        return -1;
    uint32_t tableSize = static_cast<uint32_t>(size);

    TableCheck check;
    TableError error = CheckFileTable(data, tableSize, &check);
    Expect(error == check.error && check.offset <= tableSize);
    if (error != kTableOk)
        return 0;
    Expect(check.count > 0 && check.longestName <= kMaxNameLength);

    // The launcher's walk: a checked table must read again entry by entry, and the launcher
    // hands each name to the string functions and each data block to a write.
    uint32_t offset = kTableHeaderSize;
    for (int32_t i = 0; i < check.count; i++) {
        FileEntry entry;
        Expect(ReadFileEntry(data, tableSize, offset, &entry) == kTableOk);
        Expect(std::strlen(entry.name) == entry.nameLength && entry.nameLength > 0 &&
               entry.nameLength <= check.longestName);
        Expect(entry.next - offset == kEntryHeaderSize + entry.size && entry.next <= tableSize);
        ReadAll(reinterpret_cast<const unsigned char *>(entry.name), entry.nameLength + 1);
        ReadAll(entry.data, entry.size);
        offset = entry.next;
    }
    Expect(offset == check.offset);
    return 0;
}
