// Fuzzes launcher-pack's reading of a file as list and extract read it: a PE image's headers,
// its certificate table and the signatures in it, its resource directory, the file table found there and the icons, version information and
// manifest that list describes, and list --json's document of it, which must be valid JSON;
// or a raw table. The reader works on paths, so each input is
// written to a file first. It maps that file, where AddressSanitizer cannot see a stray read,
// so every entry it hands out is also compared with the input's own bytes, where it can.
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"
#include "branding/branding.h"
#include "file_table.h"
#include "fuzz_input.h"
#include "pe/authenticode.h"
#include "pe/pe_image.h"
#include "pe/resource_tree.h"
#include "preflight/preflight.h"
#include "report/list_report.h"
#include "report/sbom.h"
#include "table/inputs.h"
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

// A strict reader of JSON (RFC 8259, UTF-8): it returns where the value at at ends, or
// aborts. Written apart from the writer, so that it shares none of its mistakes.
class JsonChecker {
public:
    explicit JsonChecker(const std::string &text) : text_(text) {}

    void Document()
    {
        // One value, ended by a newline.
        Expect(text_.compare(Value(0), std::string::npos, "\n") == 0);
    }

private:
    size_t Space(size_t at) const
    {
        while (at < text_.size() && std::strchr(" \t\r\n", text_[at]) && text_[at])
            at++;
        return at;
    }

    size_t Value(size_t at) const
    {
        Expect(at < text_.size());
        char c = text_[at];
        if (c == '{' || c == '[')
            return Members(at + 1, c == '{' ? '}' : ']');
        if (c == '"')
            return String(at + 1);
        for (const char *word : {"true", "false", "null"})
            if (text_.compare(at, std::strlen(word), word) == 0)
                return at + std::strlen(word);
        size_t digits = at;
        while (digits < text_.size() && std::isdigit(static_cast<unsigned char>(text_[digits])))
            digits++;
        Expect(digits > at && (text_[at] != '0' || digits == at + 1)); // our numbers are whole and unsigned
        return digits;
    }

    size_t Members(size_t at, char close) const
    {
        at = Space(at);
        if (at < text_.size() && text_[at] == close)
            return at + 1;
        for (;;) {
            if (close == '}') {
                Expect(at < text_.size() && text_[at] == '"');
                at = Space(String(at + 1));
                Expect(at < text_.size() && text_[at] == ':');
                at = Space(at + 1);
            }
            at = Space(Value(at));
            Expect(at < text_.size());
            if (text_[at] == close)
                return at + 1;
            Expect(text_[at] == ',');
            at = Space(at + 1);
        }
    }

    size_t String(size_t at) const
    {
        for (;;) {
            Expect(at < text_.size());
            auto c = static_cast<unsigned char>(text_[at]);
            Expect(c >= 0x20);
            if (c == '"')
                return at + 1;
            if (c == '\\') {
                Expect(at + 1 < text_.size());
                char escaped = text_[at + 1];
                if (escaped == 'u') {
                    Expect(at + 6 <= text_.size());
                    for (size_t i = at + 2; i < at + 6; i++)
                        Expect(std::isxdigit(static_cast<unsigned char>(text_[i])));
                    at += 6;
                } else {
                    Expect(std::strchr("\"\\/bfnrt", escaped) && escaped);
                    at += 2;
                }
                continue;
            }
            at += Utf8Length(at);
        }
    }

    // The length of the valid UTF-8 character at at; aborts on anything else.
    size_t Utf8Length(size_t at) const
    {
        auto byte = [&](size_t i) { return at + i < text_.size() ? static_cast<unsigned char>(text_[at + i]) : 0; };
        unsigned char first = byte(0);
        if (first < 0x80)
            return 1;
        size_t length = first >= 0xf0 ? 4 : first >= 0xe0 ? 3 : 2;
        Expect(first >= 0xc2 && first <= 0xf4);
        uint32_t code = first & (0x7f >> length);
        for (size_t i = 1; i < length; i++) {
            Expect((byte(i) & 0xc0) == 0x80);
            code = code << 6 | (byte(i) & 0x3f);
        }
        static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        Expect(code >= least[length] && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff));
        return length;
    }

    const std::string &text_;
};

// list, list --json and sbom of the table, with digests and what each entry is, without a
// code page and with one of many bytes.
void CheckListJson()
{
    for (CodePage codePage : {CodePage(), CodePage(932)}) {
        try {
            ListedFile listed = ReadListedFile(InputPath().u8string(), codePage, true, {}, true);
            JsonChecker(ListJson(listed)).Document();
            JsonChecker(SbomJson(listed, {"0.0.0", 0, {}})).Document();
            Expect(!ListText(listed).empty());
        } catch (const PackError &) {
        }
    }
}

// What list reads of an image's branding, for every image that reads, table or not.
void DescribeImage(const uint8_t *data, size_t size)
{
    if (!IsImage(data, size))
        return;
    try {
        PeImage image(InputPath());
        // The signatures are read whatever their table holds: what is wrong is told, not thrown.
        Authenticode signatures = ReadAuthenticode(image);
        Expect(signatures.present || (signatures.signatures.empty() && signatures.Faults().empty()));
        Expect(signatures.unreadable.empty() || !signatures.Faults().empty());
        BrandingFacts branding = ReadBrandingFacts(ResourceTree(image));
        for (const auto &group : branding.icons)
            for (const auto &image : group.images)
                Expect(image.width > 0 && image.height > 0);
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
        PackedFile table(InputPath());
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
        Expect(next <= length); // bytes past the last entry are a finding, as the launcher ignores them

        CheckListJson();

        // What list finds in the setup program: read in place, from whatever the entry holds.
        std::vector<PayloadFile> payload;
        for (const auto &entry : table.Entries())
            payload.push_back({entry.name, table.EntryRange(entry)});
        if (SetupEntry(table.Entries())) {
            try {
                for (const auto &finding : CheckSetupProgram(payload, {table.Resources(), "out.exe"}))
                    Expect(!finding.message.empty() && *CodeName(finding.code));
            } catch (const PackError &) {
            }
        }
    } catch (const PackError &) {
        // A refusal, with its message: the expected end for most inputs.
    }
    return 0;
}
