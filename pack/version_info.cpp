/*
 * Builds a Windows version resource from KEY=VALUE settings and turns existing ones back into
 * readable lines. Add checks each setting and keeps its text, along with the numeric form of the
 * two version keys; AddFile feeds it line by line. Bytes then nests the stored values into blocks
 * from the inside out, because each block's header holds its total length. Reading goes the other
 * way: Describe walks from the root block down through its children, and every read is bounded by
 * the enclosing block.
 */
#include "version_info.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>

#include "error.h"
#include "little_endian.h"

namespace {

const char *const kKeys[] = {"CompanyName",      "FileDescription", "FileVersion",   "LegalCopyright",
                             "OriginalFilename", "ProductName",     "ProductVersion"};

enum : uint32_t {
    kBlockHeaderBytes = 6, // wLength, wValueLength, wType
    kFixedInfoBytes = 52,  // VS_FIXEDFILEINFO
    kFixedSignature = 0xfeef04bd,
    kFixedStructVersion = 0x00010000,
    kFileFlagsMask = 0x3f,        // every flag the format defines; none set
    kFileOsNtWindows32 = 0x00040004,
    kFileTypeApp = 1,
    kTextBlock = 1,
    kBinaryBlock = 0,
    kCodePageUtf16 = 1200,
    kMaxBlockBytes = 0xffff,
};

const char16_t kStringTableKey[] = u"040904B0"; // US English, UTF-16: as the translation says

// Rounds up to a multiple of 4: 41 becomes 44, while 40 stays 40.
size_t AlignUp4(size_t value) { return (value + 3) & ~size_t(3); }

// Strict conversion: a single malformed sequence makes the whole text fail, rather than being
// replaced.
std::optional<std::u16string> Utf16FromUtf8(const std::string &text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the sequence length: 0xC3 >> 5 is 6, so two bytes. A
        // continuation byte in lead position matches nothing and gives 0.
        size_t length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return std::nullopt;
        // Keeps only the lead byte's payload bits. For C3 A9 the mask is 0x1f, leaving 3; the loop
        // then makes 3 << 6 | 0x29, which is 0xE9.
        uint32_t code = length == 1 ? byte : byte & (0x7f >> length);
        for (size_t k = 1; k < length; k++) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 2)
                return std::nullopt;
            code = code << 6 | (next & 0x3f);
        }
        // The smallest code point that needs each length, indexed by length. C0 80 decodes to 0,
        // which is below 0x80, so it is refused.
        static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kLeast[length] || code > 0x10ffff || (code >= 0xd800 && code < 0xe000))
            return std::nullopt; // overlong, out of range, or a surrogate
        if (code >= 0x10000) {
            // Splits the code point into a surrogate pair: U+1F600 leaves 0xF600 after the
            // subtraction, giving D83D and DE00.
            out.push_back(static_cast<char16_t>(0xd800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xdc00 + ((code - 0x10000) & 0x3ff)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

// For display: an unpaired surrogate shows as U+FFFD.
std::string Utf8FromUtf16(const std::u16string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        uint32_t code = text[i];
        // A high surrogate followed by a low one forms a single code point; the ++i in the next
        // line consumes the second unit so the loop does not visit it again.
        if (code >= 0xd800 && code < 0xdc00 && i + 1 < text.size() && text[i + 1] >= 0xdc00 && text[i + 1] < 0xe000)
            code = 0x10000 + ((code - 0xd800) << 10) + (text[++i] - 0xdc00);
        else if (code >= 0xd800 && code < 0xe000)
            code = 0xfffd;
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xc0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xe0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3f));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        }
    }
    return out;
}

// "a.b.c.d", 1 to 4 parts of 0 to 65535, as the two 32-bit halves of the fixed version.
std::optional<std::array<uint32_t, 2>> ParseVersion(const std::string &text)
{
    // Parts that are not given stay 0, so "1.2" means 1.2.0.0.
    uint32_t parts[4] = {0, 0, 0, 0};
    size_t count = 0;
    // The <= lets the loop run once more after a trailing dot, so "1." is refused for its empty
    // last part. Empty text is refused the same way.
    for (size_t at = 0; at <= text.size(); count++) {
        size_t end = std::min(text.find('.', at), text.size());
        if (count == 4 || end == at)
            return std::nullopt;
        for (; at < end; at++) {
            if (text[at] < '0' || text[at] > '9')
                return std::nullopt;
            parts[count] = parts[count] * 10 + (text[at] - '0');
            // Testing after every digit keeps the sum small: it can reach at most 65535 * 10 + 9,
            // far from overflowing 32 bits.
            if (parts[count] > 0xffff)
                return std::nullopt;
        }
        at = end + 1;
    }
    return std::array<uint32_t, 2>{parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]};
}

void AppendUtf16(std::vector<unsigned char> &bytes, const std::u16string &text)
{
    for (char16_t unit : text) {
        bytes.push_back(static_cast<unsigned char>(unit));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    // The terminating NUL is part of the output even for empty text.
    bytes.insert(bytes.end(), {0, 0});
}

// One structure of the resource: its header and NUL-terminated key, then its value and each
// child, each starting on a 32-bit boundary. wLength leaves out any padding after the last.
std::vector<unsigned char> Block(const std::u16string &key, uint16_t type, const std::vector<unsigned char> &value,
                                 uint16_t valueLength, const std::vector<std::vector<unsigned char>> &children = {})
{
    // The header is reserved as zeros and filled in last, when the total length is known.
    std::vector<unsigned char> bytes(kBlockHeaderBytes);
    AppendUtf16(bytes, key);
    if (!value.empty()) {
        bytes.resize(AlignUp4(bytes.size()));
        bytes.insert(bytes.end(), value.begin(), value.end());
    }
    for (const auto &child : children) {
        // Padding is counted from this block's own start. It remains right after nesting because
        // the parent also places this block at a multiple of 4.
        bytes.resize(AlignUp4(bytes.size()));
        bytes.insert(bytes.end(), child.begin(), child.end());
    }
    // Must come before the length is narrowed to 16 bits, where a larger size would wrap to a
    // small one.
    if (bytes.size() > kMaxBlockBytes)
        throw PackError("the version information is " + std::to_string(bytes.size()) +
                        " bytes long; the format holds at most " + std::to_string(kMaxBlockBytes));
    PutUint16(bytes.data(), static_cast<uint16_t>(bytes.size()));
    // The caller supplies this because its unit varies: UTF-16 units for text, bytes for binary
    // values.
    PutUint16(bytes.data() + 2, valueLength);
    PutUint16(bytes.data() + 4, type);
    return bytes;
}

std::vector<unsigned char> Uint32s(std::initializer_list<uint32_t> values)
{
    std::vector<unsigned char> bytes(4 * values.size());
    unsigned char *p = bytes.data();
    for (uint32_t value : values) {
        PutUint32(p, value);
        p += 4;
    }
    return bytes;
}

// A structure read back: where its value and children lie in the bytes.
struct ReadBlock {
    std::u16string key;
    // Like end, an offset from the start of the whole resource, not of the block; never greater
    // than end.
    size_t valueStart;
    size_t end;
};

// Reads the header and key of the block at offset at, which must lie wholly before end. Returns
// nothing when the length is impossible or the key has no NUL inside the block.
std::optional<ReadBlock> ReadBlockAt(const std::vector<unsigned char> &bytes, size_t at, size_t end)
{
    if (at + kBlockHeaderBytes > end)
        return std::nullopt;
    size_t length = GetUint16(bytes.data() + at);
    // The lower limit also guarantees progress: a block of length 0 would keep Children on the
    // same offset forever.
    if (length < kBlockHeaderBytes || at + length > end)
        return std::nullopt;
    ReadBlock block{{}, 0, at + length};
    for (size_t p = at + kBlockHeaderBytes;; p += 2) {
        if (p + 2 > block.end)
            return std::nullopt;
        char16_t unit = static_cast<char16_t>(GetUint16(bytes.data() + p));
        if (unit == 0) {
            // A block without a value may end right after its key, where rounding up would point
            // past it; the clamp leaves an empty value instead.
            block.valueStart = std::min(AlignUp4(p + 2), block.end);
            return block;
        }
        block.key.push_back(unit);
    }
}

// The blocks that follow a container's key (a container has no value).
std::vector<ReadBlock> Children(const std::vector<unsigned char> &bytes, const ReadBlock &parent, size_t from)
{
    std::vector<ReadBlock> children;
    for (size_t at = from; at < parent.end; at = AlignUp4(children.back().end)) {
        auto child = ReadBlockAt(bytes, at, parent.end);
        // Without a valid length the next sibling cannot be located, so the list ends here and
        // keeps the children read so far.
        if (!child)
            break;
        children.push_back(*child);
    }
    return children;
}

// The reverse of ParseVersion for the eight bytes at offset at, which the caller must have found
// to be in range.
std::string VersionText(const std::vector<unsigned char> &bytes, size_t at)
{
    uint32_t most = GetUint32(bytes.data() + at), least = GetUint32(bytes.data() + at + 4);
    return std::to_string(most >> 16) + "." + std::to_string(most & 0xffff) + "." + std::to_string(least >> 16) +
           "." + std::to_string(least & 0xffff);
}

std::vector<std::string> Describe(const std::string &name, const std::vector<unsigned char> &bytes)
{
    auto root = ReadBlockAt(bytes, 0, bytes.size());
    // The order matters: the fixed information must be known to fit before its signature is read.
    if (!root || root->key != u"VS_VERSION_INFO" || root->valueStart + kFixedInfoBytes > root->end ||
        GetUint32(bytes.data() + root->valueStart) != kFixedSignature)
        return {"version info " + name + ": malformed"};
    // Offsets 8 and 16 are the third and fifth 32-bit values of the fixed information, where Bytes
    // puts the file and product versions.
    std::vector<std::string> lines{"version info " + name + ": file " +
                                   VersionText(bytes, root->valueStart + 8) + ", product " +
                                   VersionText(bytes, root->valueStart + 16)};
    for (const auto &info : Children(bytes, *root, AlignUp4(root->valueStart + kFixedInfoBytes))) {
        if (info.key != u"StringFileInfo")
            continue;
        for (const auto &table : Children(bytes, info, info.valueStart))
            for (const auto &string : Children(bytes, table, table.valueStart)) {
                std::u16string value;
                // The value ends at its first NUL or at the end of the block, so the stored value
                // length is not relied on.
                for (size_t p = string.valueStart; p + 2 <= string.end && GetUint16(bytes.data() + p); p += 2)
                    value.push_back(static_cast<char16_t>(GetUint16(bytes.data() + p)));
                lines.push_back("  " + Utf8FromUtf16(string.key) + ": " + Utf8FromUtf16(value));
            }
    }
    return lines;
}

} // namespace

void VersionInfo::Add(const std::string &assignment, const std::string &where)
{
    auto error = [&](const std::string &what) { return PackError(where + ": " + what); };
    // Only the first equals sign separates, so "ProductName=a=b" has the value "a=b".
    size_t equals = assignment.find('=');
    if (equals == std::string::npos)
        throw error("\"" + assignment + "\" is not KEY=VALUE");
    std::string key = assignment.substr(0, equals), value = assignment.substr(equals + 1);
    if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) {
        std::string known;
        for (const char *each : kKeys)
            known += std::string(known.empty() ? "" : ", ") + each;
        throw error("unknown key \"" + key + "\"; the keys are " + known);
    }
    // Settings from files and from direct calls share strings_, so a key repeated across them is
    // refused too.
    if (strings_.count(key))
        throw error(key + " is given twice");
    if (value.empty())
        throw error(key + " has an empty value");
    auto text = Utf16FromUtf8(value);
    if (!text)
        throw error(key + ": the value is not valid UTF-8");
    if (key == "FileVersion" || key == "ProductVersion") {
        auto number = ParseVersion(value);
        if (!number)
            throw error(key + " \"" + value + "\" is not a version number: 1 to 4 numbers from 0 to 65535, "
                              "separated by dots, such as 1.2.3.4");
        uint32_t *target = key == "FileVersion" ? fileVersion_ : productVersion_;
        target[0] = (*number)[0];
        target[1] = (*number)[1];
    }
    strings_[key] = *text;
}

void VersionInfo::AddFile(const std::filesystem::path &file)
{
    std::vector<unsigned char> bytes = ReadWholeFile(file);
    std::string text(bytes.begin(), bytes.end());
    size_t number = 1;
    // The line number advances for blank and comment lines too, so errors point at the line an
    // editor shows.
    for (size_t at = 0; at < text.size(); number++) {
        size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A comment needs its # in the first column; an indented one is passed to Add as a
        // setting.
        if (!line.empty() && line[0] != '#')
            Add(line, file.string() + ":" + std::to_string(number));
        at = end + 1;
    }
}

std::vector<unsigned char> VersionInfo::Bytes() const
{
    // Thirteen 32-bit values, making the 52 bytes of kFixedInfoBytes; their order is the format's.
    std::vector<unsigned char> fixed =
        Uint32s({kFixedSignature, kFixedStructVersion, fileVersion_[0], fileVersion_[1], productVersion_[0],
                 productVersion_[1], kFileFlagsMask, 0, kFileOsNtWindows32, kFileTypeApp, 0, 0, 0});
    std::vector<std::vector<unsigned char>> strings;
    for (const auto &[key, value] : strings_) {
        std::vector<unsigned char> units;
        AppendUtf16(units, value);
        // Widening the key character by character works because Add accepts only the ASCII names
        // in kKeys. The value length counts UTF-16 units including the NUL, so "1.2" gives 4. A
        // text too long for the 16-bit cast also exceeds kMaxBlockBytes, so Block throws.
        strings.push_back(Block(std::u16string(key.begin(), key.end()), kTextBlock, units,
                                static_cast<uint16_t>(value.size() + 1)));
    }
    // Stored little-endian, so the language comes first and the code page second. 1200 is 0x04B0,
    // the second half of kStringTableKey; the two must agree.
    std::vector<unsigned char> translation = Uint32s({kCodePageUtf16 << 16 | kLanguageEnUs});
    return Block(u"VS_VERSION_INFO", kBinaryBlock, fixed, kFixedInfoBytes,
                 {Block(u"StringFileInfo", kTextBlock, {}, 0, {Block(kStringTableKey, kTextBlock, {}, 0, strings)}),
                  Block(u"VarFileInfo", kTextBlock, {}, 0,
                        {Block(u"Translation", kBinaryBlock, translation, 4)})});
}

std::vector<std::string> DescribeVersionInfo(const ResourceTree &resources)
{
    std::vector<std::string> lines;
    for (const auto &resource : resources.Resources())
        if (resource.type == ResourceId::Number(kVersionType)) {
            // A malformed resource adds a line saying so, and the remaining ones are still
            // described.
            std::vector<std::string> described = Describe(resource.name.Text(), resource.data.Read());
            lines.insert(lines.end(), described.begin(), described.end());
        }
    return lines;
}
