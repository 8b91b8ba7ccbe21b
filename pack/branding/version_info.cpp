/*
 * Builds a version resource from KEY=VALUE pairs and reads such resources back out of an image.
 * Both directions rest on one nested structure: a 16-bit length, value length and type, a
 * NUL-terminated UTF-16 key, then a value and children on 32-bit boundaries. On the way in, Add
 * checks a pair and stores it, and Bytes assembles the blocks from the innermost out. On the way
 * back, ReadRoot checks the root and its fixed numbers, and Strings walks down from there. Writing
 * throws on what does not fit, whereas reading marks a broken root as malformed and keeps the
 * children read before a broken one.
 */
#include "branding/version_info.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "base/bounds.h"
#include "base/byte_view.h"
#include "base/error.h"
#include "base/little_endian.h"
#include "base/numbers.h"
#include "base/text_file.h"
#include "base/unicode.h"
#include "launcher_resources.h"

namespace {


enum : uint32_t {
    // Three 16-bit fields: Block fills them in last, and ReadBlockAt starts the key right after
    // them.
    kBlockHeaderBytes = 6, // wLength, wValueLength, wType
    kFixedSignature = 0xfeef04bd,
    kFixedStructVersion = 0x00010000,
    kFileFlagsMask = 0x3f,        // every flag the format defines; none set
    kFileOsNtWindows32 = 0x00040004,
    kFileTypeApp = 1,
    // The two values of wType. Block stores them; the reading side does not look at them.
    kTextBlock = 1,
    kBinaryBlock = 0,
    kCodePageUtf16 = 1200,
};

// The string table's name: its language and code page in hex digits, "040904B0", as the
// translation gives them.
std::u16string StringTableKey()
{
    // The same two numbers go into the Translation block in Bytes, so the table's name and the
    // translation agree.
    const uint32_t translation = LAUNCHER_LANGUAGE << 16 | kCodePageUtf16;
    std::u16string key;
    // Takes the highest hex digit first, so leading zeros stay: 0x040904B0 gives 0 at shift 28, 4
    // at shift 24 and so on to 8 digits.
    for (int shift = 28; shift >= 0; shift -= 4)
        key += u"0123456789ABCDEF"[translation >> shift & 15];
    return key;
}

size_t AlignUp4(size_t value) { return AlignUp(value, 4); }

// C0 but the tab, DEL and C1: a NUL would cut the value short, the others show raw.
bool IsControl(char16_t unit) { return (unit < 0x20 && unit != u'\t') || (unit >= 0x7f && unit < 0xa0); }

// VS_FIXEDFILEINFO: the numbers of the resource, as the shell shows them.
struct FixedFileInfo {
    // 13 fields of 4 bytes. It must grow with the list in InOrder, as Bytes writes through a bare
    // pointer into a buffer of this size.
    static constexpr size_t kBytes = 52;
    uint32_t signature = kFixedSignature;
    uint32_t structVersion = kFixedStructVersion;
    uint32_t fileVersion[2] = {0, 0}; // most, least significant: 1.2.3.4 is 0x10002, 0x30004
    uint32_t productVersion[2] = {0, 0};
    uint32_t fileFlagsMask = kFileFlagsMask;
    uint32_t fileFlags = 0;
    uint32_t fileOs = kFileOsNtWindows32;
    uint32_t fileType = kFileTypeApp;
    uint32_t fileSubtype = 0;
    uint32_t fileDate[2] = {0, 0};

    // The record must lie within bytes; ReadRoot checks that before calling.
    static FixedFileInfo Get(const ByteView &bytes, size_t at)
    {
        ByteView record = bytes.Sub(at, kBytes);
        FixedFileInfo info;
        size_t offset = 0;
        InOrder(info, [&](uint32_t &field) {
            field = record.U32(offset);
            offset += 4;
        });
        return info;
    }

    std::vector<unsigned char> Bytes() const
    {
        std::vector<unsigned char> bytes(kBytes);
        unsigned char *p = bytes.data();
        InOrder(*this, [&](const uint32_t &field) {
            PutUint32(p, field);
            p += 4;
        });
        return bytes;
    }

private:
    // The fields in their order in the record, for Get and Bytes alike.
    template <typename Info, typename Each> static void InOrder(Info &info, Each each)
    {
        // auto makes the pointers const for Bytes and writable for Get. A field added to the
        // struct but not here would be neither read nor written.
        for (auto *field : {&info.signature, &info.structVersion, &info.fileVersion[0], &info.fileVersion[1],
                            &info.productVersion[0], &info.productVersion[1], &info.fileFlagsMask, &info.fileFlags,
                            &info.fileOs, &info.fileType, &info.fileSubtype, &info.fileDate[0], &info.fileDate[1]})
            each(*field);
    }
};

// "a.b.c.d", 1 to 4 parts of 0 to 65535, as the two 32-bit halves of the fixed version.
std::optional<std::array<uint32_t, 2>> ParseVersion(const std::string &text)
{
    uint32_t parts[4] = {0, 0, 0, 0};
    size_t count = 0;
    // Runs once more when at equals the size, so that an empty text and one ending in a dot, "1.",
    // reach the empty-part check and are refused.
    for (size_t at = 0; at <= text.size(); count++) {
        size_t end = std::min(text.find('.', at), text.size());
        // A fifth part or an empty one, as in "1..2".
        if (count == 4 || end == at)
            return std::nullopt;
        for (; at < end; at++) {
            if (text[at] < '0' || text[at] > '9')
                return std::nullopt;
            parts[count] = parts[count] * 10 + (text[at] - '0');
            // Checked after each digit, so the product stays far below 32 bits: at most 65535 * 10
            // + 9. Leading zeros are accepted.
            if (parts[count] > 0xffff)
                return std::nullopt;
        }
        at = end + 1;
    }
    // Parts not given stay 0: "2.1" gives 0x20001 and 0.
    return std::array<uint32_t, 2>{parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]};
}

void AppendUtf16(std::vector<unsigned char> &bytes, const std::u16string &text)
{
    // Low byte first, whatever the host's byte order.
    for (char16_t unit : text) {
        bytes.push_back(static_cast<unsigned char>(unit));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    // The terminating NUL, which counts in the block's length.
    bytes.insert(bytes.end(), {0, 0});
}

// One structure of the resource: its header and NUL-terminated key, then its value and each
// child, each starting on a 32-bit boundary. wLength leaves out any padding after the last.
std::vector<unsigned char> Block(const std::u16string &key, uint16_t type, const std::vector<unsigned char> &value,
                                 uint16_t valueLength, const std::vector<std::vector<unsigned char>> &children = {})
{
    // The header stays zero until the end, when the length is known. For the key "Translation"
    // with a 4-byte value: 6 + 24 bytes of header and key make 30, padded to 32, and the value
    // brings wLength to 36.
    std::vector<unsigned char> bytes(kBlockHeaderBytes);
    AppendUtf16(bytes, key);
    if (!value.empty()) {
        bytes.resize(AlignUp4(bytes.size()));
        bytes.insert(bytes.end(), value.begin(), value.end());
    }
    for (const auto &child : children) {
        // Offsets are rounded from the start of this block. That holds for the whole resource
        // because each child is itself placed at a multiple of 4 in its parent.
        bytes.resize(AlignUp4(bytes.size()));
        bytes.insert(bytes.end(), child.begin(), child.end());
    }
    // Must come before the casts below, which would cut a longer size to 16 bits without a sign.
    // Add relies on this throw to find a pair that does not fit.
    if (bytes.size() > kLongestVersionResource)
        throw PackError("the version information is " + std::to_string(bytes.size()) +
                        " bytes long; the format holds at most " + std::to_string(kLongestVersionResource));
    PutUint16(bytes.data(), static_cast<uint16_t>(bytes.size()));
    // Counted as the caller gives it: UTF-16 units with the NUL for text, bytes for binary values.
    PutUint16(bytes.data() + 2, valueLength);
    PutUint16(bytes.data() + 4, type);
    return bytes;
}

// A structure read back: its bytes, and where its value and children start in them.
struct ReadBlock {
    std::u16string key;
    // Cut to the block's own wLength, so nothing read through it reaches a neighbour.
    ByteView bytes;
    // An offset in bytes; equal to their size when nothing follows the key.
    size_t valueStart;
};

// at rounded up to a 32-bit boundary of the resource, within bytes, a part of it.
size_t Aligned(const ByteView &bytes, size_t at) { return AlignUp4(bytes.Origin() + at) - bytes.Origin(); }

// The structure at the start of bytes; none when its header, length or key do not fit.
std::optional<ReadBlock> ReadBlockAt(const ByteView &bytes)
{
    if (!bytes.Has(0, kBlockHeaderBytes))
        return std::nullopt;
    size_t length = bytes.U16(0);
    // The lower bound also keeps Children moving: each block it accepts takes at least a header's
    // length. A length of 0, as in zero padding, is refused here.
    if (length < kBlockHeaderBytes || length > bytes.Size())
        return std::nullopt;
    ReadBlock block{{}, bytes.Sub(0, length), 0};
    for (size_t p = kBlockHeaderBytes;; p += 2) {
        // A key with no NUL before the block's end makes the block unreadable.
        if (!block.bytes.Has(p, 2))
            return std::nullopt;
        char16_t unit = static_cast<char16_t>(block.bytes.U16(p));
        if (unit == 0) {
            // A block with nothing after its key may end before the boundary: with the key ending
            // at 30 and a length of 30, the aligned 32 is brought back to 30.
            block.valueStart = std::min(Aligned(block.bytes, p + 2), length);
            return block;
        }
        block.key.push_back(unit);
    }
}

// The blocks from offset from of a container's bytes to its end.
std::vector<ReadBlock> Children(const ReadBlock &parent, size_t from)
{
    std::vector<ReadBlock> children;
    const ByteView &bytes = parent.bytes;
    // The next block starts at the boundary after the last one, as wLength leaves out the padding
    // between them.
    for (size_t at = from; at < bytes.Size(); at = Aligned(bytes, at + children.back().bytes.Size())) {
        auto child = ReadBlockAt(bytes.From(at));
        // Without a valid length there is no way to find the next block, so the walk ends and the
        // blocks before this one are kept.
        if (!child)
            break;
        children.push_back(*child);
    }
    return children;
}

std::string VersionText(const uint32_t version[2])
{
    return std::to_string(version[0] >> 16) + "." + std::to_string(version[0] & 0xffff) + "." +
           std::to_string(version[1] >> 16) + "." + std::to_string(version[1] & 0xffff);
}

// The root structure of a version resource and its fixed numbers; none when malformed.
std::optional<std::pair<ReadBlock, FixedFileInfo>> ReadRoot(const ByteView &bytes)
{
    auto root = ReadBlockAt(bytes);
    // The order matters: root is tested before it is used, and the room for the fixed numbers
    // before Get reads them.
    if (!root || root->key != u"VS_VERSION_INFO" || !root->bytes.Has(root->valueStart, FixedFileInfo::kBytes))
        return std::nullopt;
    FixedFileInfo fixed = FixedFileInfo::Get(root->bytes, root->valueStart);
    if (fixed.signature != kFixedSignature)
        return std::nullopt;
    return std::make_pair(*root, fixed);
}

// The strings of every string table under the root, in UTF-8.
std::vector<VersionString> Strings(const ReadBlock &root)
{
    std::vector<VersionString> strings;
    // The children follow the fixed numbers: the root's header and key take 38 bytes, padded to
    // 40, and 52 more put the first child at 92.
    for (const auto &info : Children(root, Aligned(root.bytes, root.valueStart + FixedFileInfo::kBytes))) {
        if (info.key != u"StringFileInfo")
            continue;
        // The table's key is not looked at, so a resource with tables in several languages gives
        // the strings of each, and a key can appear more than once.
        for (const auto &table : Children(info, info.valueStart))
            for (const auto &string : Children(table, table.valueStart)) {
                std::u16string value;
                // Reads up to the first NUL or the block's end and does not use wValueLength.
                for (size_t p = string.valueStart; string.bytes.Has(p, 2) && string.bytes.U16(p); p += 2)
                    value.push_back(static_cast<char16_t>(string.bytes.U16(p)));
                strings.push_back({Utf8FromUtf16(string.key), Utf8FromUtf16(value)});
            }
    }
    return strings;
}


} // namespace

const std::vector<std::string> &VersionInfoKeys()
{
    // The names are ASCII, which Bytes relies on when it widens them to UTF-16.
    static const std::vector<std::string> keys = {"CompanyName",      "FileDescription", "FileVersion",
                                                  "LegalCopyright",   "OriginalFilename", "ProductName",
                                                  "ProductVersion"};
    return keys;
}

void VersionInfo::Add(const std::string &assignment, const std::string &where)
{
    auto error = [&](const std::string &what) { return PackError(where + ": " + what); };
    // Splits at the first equals sign, so the value may hold others: "ProductName=a=b" gives
    // "a=b".
    size_t equals = assignment.find('=');
    if (equals == std::string::npos)
        throw error("\"" + Quoted(assignment) + "\" is not KEY=VALUE");
    std::string key = assignment.substr(0, equals), value = assignment.substr(equals + 1);
    const std::vector<std::string> &keys = VersionInfoKeys();
    // Compared with case: "companyname" is unknown.
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
        throw error("unknown key \"" + Quoted(key) + "\"; the keys are " + WordList(keys));
    }
    // Pairs from files and single ones share strings_, so a key given in both is refused too.
    if (strings_.count(key))
        throw error(key + " is given twice");
    if (value.empty())
        throw error(key + " has an empty value");
    auto text = Utf16FromUtf8(value);
    if (!text)
        throw error(key + ": the value is not valid UTF-8");
    auto control = std::find_if(text->begin(), text->end(), IsControl);
    // Checked on the UTF-16 text, where C1 characters are single units; in UTF-8 they take two
    // bytes.
    if (control != text->end())
        throw error(key + ": the value holds control character " + Hex(*control) + " at character " +
                    std::to_string(control - text->begin() + 1) + ", which would cut or garble it");
    if (key == "FileVersion" || key == "ProductVersion") {
        auto number = ParseVersion(value);
        if (!number)
            throw error(key + " \"" + Quoted(value) + "\" is not a version number: 1 to 4 numbers from 0 to 65535, "
                              "separated by dots, such as 1.2.3.4");
        uint32_t *target = key == "FileVersion" ? fileVersion_ : productVersion_;
        target[0] = (*number)[0];
        target[1] = (*number)[1];
    }
    strings_[key] = *text;
    // Builds the whole resource as a trial, since its length depends on all the pairs so far. The
    // pair that takes it past the limit is thus reported with its own origin.
    try {
        Bytes();
    } catch (const PackError &tooLong) {
        strings_.erase(key);
        throw error(key + ": " + tooLong.what());
    }
}

void VersionInfo::AddFile(const std::filesystem::path &file)
{
    std::string text = TextFileUtf8(ReadWholeFile(file, kLongestVersionInfoFile, "a version-info file"), file);
    // Counts skipped lines too, so the number in a message is the line's place in the file.
    size_t number = 1;
    for (size_t at = 0; at < text.size(); number++) {
        size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        // Drops the carriage return of a CRLF ending, which would otherwise be refused as a
        // control character in the value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Nothing is trimmed: a # after a space does not start a comment, and spaces around the
        // equals sign belong to the key or the value.
        if (!line.empty() && line[0] != '#')
            Add(line, PathInMessage(file) + ":" + std::to_string(number));
        at = end + 1;
    }
}

std::vector<unsigned char> VersionInfo::Bytes() const
{
    FixedFileInfo fixed;
    std::copy_n(fileVersion_, 2, fixed.fileVersion);
    std::copy_n(productVersion_, 2, fixed.productVersion);
    std::vector<std::vector<unsigned char>> strings;
    for (const auto &[key, value] : strings_) {
        std::vector<unsigned char> units;
        AppendUtf16(units, value);
        // The value length counts UTF-16 units and the NUL: "1.0" gives 4. The cast loses nothing
        // in a block that is returned, as Block throws for text too long for it.
        strings.push_back(Block(std::u16string(key.begin(), key.end()), kTextBlock, units,
                                static_cast<uint16_t>(value.size() + 1)));
    }
    std::vector<unsigned char> translation(4);
    // Language first, then code page, each 16 bits: the same order as the digits of the string
    // table's name.
    PutUint16(translation.data(), LAUNCHER_LANGUAGE);
    PutUint16(translation.data() + 2, kCodePageUtf16);
    // The inner blocks are complete before the outer ones copy them, so each length covers all
    // that is inside it.
    return Block(u"VS_VERSION_INFO", kBinaryBlock, fixed.Bytes(), FixedFileInfo::kBytes,
                 {Block(u"StringFileInfo", kTextBlock, {}, 0, {Block(StringTableKey(), kTextBlock, {}, 0, strings)}),
                  Block(u"VarFileInfo", kTextBlock, {}, 0,
                        {Block(u"Translation", kBinaryBlock, translation, 4)})});
}

std::vector<VersionInfoFacts> ReadVersionInfo(const ResourceTree &resources)
{
    std::vector<VersionInfoFacts> found;
    uint64_t read = 0;
    // Walks every resource and keeps those of the version type, whatever their name or language.
    for (const auto &resource : resources.Resources())
        if (resource.type == ResourceId::Number(kVersionType)) {
            std::vector<unsigned char> data = resource.data.Read(kLongestVersionResource);
            // Many entries of a directory may share one data entry.
            if ((read += data.size()) > kMostVersionInfoBytes)
                throw PackError(ImageOf(resource) + ": its version resources take more than " +
                                std::to_string(kMostVersionInfoBytes) + " bytes together, more than a program carries");
            // Starts as malformed, which is cleared only once the root has been read. A broken
            // resource is thus still listed, with its name and language.
            VersionInfoFacts facts{resource.name, resource.language, true, {}, {}, {}};
            if (auto root = ReadRoot(ByteView(data, "version info " + resource.name.Text()))) {
                facts.malformed = false;
                facts.fileVersion = VersionText(root->second.fileVersion);
                facts.productVersion = VersionText(root->second.productVersion);
                facts.strings = Strings(root->first);
            }
            found.push_back(facts);
        }
    return found;
}

// Joins the strings in the order of the resources, so a key that several resources or tables hold
// appears several times.
std::vector<VersionString> VersionStrings(const ResourceTree &resources)
{
    std::vector<VersionString> strings;
    for (const auto &facts : ReadVersionInfo(resources))
        strings.insert(strings.end(), facts.strings.begin(), facts.strings.end());
    return strings;
}
