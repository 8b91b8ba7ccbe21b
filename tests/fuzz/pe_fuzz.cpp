// Fuzzes launcher-pack's reading of a file as list and extract read it: a PE image's headers,
// its resource directory, the file table found there and the icons, version information and
// manifest that list describes; or a raw table. The reader works on paths, so each input is
// written to a file first. It maps that file, where AddressSanitizer cannot see a stray read,
// so every entry it hands out is also compared with the input's own bytes, where it can.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "branding/branding.h"
#include "base/error.h"
#include "file_table.h"
#include "table/inputs.h"
#include "fuzz_input.h"
#include "pe/pe_image.h"
#include "preflight/preflight.h"
#include "pe/resource_tree.h"
#include "table/table_reader.h"

namespace fs = std::filesystem;

namespace {

using fuzz::Expect;
using fuzz::InputPath;

bool IsImage(const uint8_t *data, size_t size) { return size >= 2 && data[0] == 'M' && data[1] == 'Z'; }

// Where the table of an accepted file lies: its table resource, or the whole file.
void TableRange(const uint8_t *data, size_t size, uint64_t *offset, uint64_t *length)
{
    *offset = 0;
    *length = size;
    if (!IsImage(data, size))
        return;
    PeImage image(InputPath());
    ResourceTree resources(image);
    // In any language, as the launcher finds it; a reader that accepted two is wrong.
    std::vector<const Resource *> tables =
        resources.FindAllLanguages(ResourceId::Name(FILE_TABLE_TYPE), ResourceId::Number(FILE_TABLE_ID));
    Expect(tables.size() == 1 && tables.front()->data.pieces.size() == 1);
    const auto &range = std::get<FileRange>(tables.front()->data.pieces.front());
    *offset = range.offset;
    *length = range.size;
}

// What list prints after the table; described for every image that reads, table or not.
void DescribeImage(const uint8_t *data, size_t size)
{
    if (!IsImage(data, size))
        return;
    try {
        for (const auto &line : DescribeBranding(ResourceTree(PeImage(InputPath()))))
            Expect(!line.empty());
    } catch (const PackError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::atexit(fuzz::RemoveInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::WriteInput(data, size);
    DescribeImage(data, size);
    try {
        TableView table(InputPath());
        uint64_t offset, length;
        TableRange(data, size, &offset, &length);
        Expect(offset <= size && length <= size - offset && !table.Entries().empty());

        // Entries back to back from the table's start, the last ending at its end, each name
        // and data block the input's bytes at that place.
        const unsigned char *start = table.Entries().front().data - kEntryHeaderSize - kTableHeaderSize;
        const uint8_t *input = data + offset;
        uint64_t next = kTableHeaderSize;
        for (const auto &entry : table.Entries()) {
            // The names are copies; the data stays in the mapping, after its entry's header.
            auto at = static_cast<uint64_t>(entry.data - kEntryHeaderSize - start);
            Expect(at == next);
            Expect(at + kEntryHeaderSize + entry.size <= length);
            Expect(entry.nameLength > 0 && entry.nameLength <= kMaxNameLength &&
                   std::strlen(entry.name) == entry.nameLength);
            Expect(std::memcmp(entry.name, input + at, entry.nameLength + 1) == 0);
            Expect(std::memcmp(entry.data, input + at + kEntryHeaderSize, entry.size) == 0);
            Expect(entry.next == at + kEntryHeaderSize + entry.size);
            NameProblem(entry.name); // extract's check before it writes anything
            next = entry.next;
        }
        Expect(next == length);

        // What list finds in the setup program: read in place, from whatever the entry holds.
        std::vector<std::string> payload;
        for (const auto &entry : table.Entries())
            payload.push_back(entry.name);
        if (const FileEntry *setup = SetupEntry(table.Entries())) {
            try {
                for (const auto &finding :
                     CheckSetupProgram(table.EntryRange(*setup), setup->name, payload, {table.Resources(), "out.exe"}))
                    Expect(!finding.message.empty() && !finding.code.empty());
            } catch (const PackError &) {
            }
        }
    } catch (const PackError &) {
        // A refusal, with its message: the expected end for most inputs.
    }
    return 0;
}
