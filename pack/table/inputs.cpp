#include "table/inputs.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "base/ascii.h"
#include "base/error.h"
#include "base/numbers.h"
#include "base/printable.h"
#include "file_table.h"
#include "platform/codepage.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// name, a file's own name as UTF-8, as the bytes the launcher writes it with in codePage.
std::string EncodeName(const fs::path &path, const std::string &name, CodePage codePage)
{
    // Without a code page the name passes through unchanged, even when it is not ASCII;
    // CheckInputs has to run afterwards for such a name to be refused.
    if (!codePage)
        return name; // NameProblem refuses what is not ASCII, saying why
    auto bytes = ToCodePage(name, *codePage);
    if (!bytes)
        throw FileError(path, "the name is no UTF-8 text that code page " + std::to_string(*codePage) +
                                           " holds exactly, and the launcher would write another name");
    return *bytes;
}

// The name is the last part of the path as given, so a symlink goes in under its own name, while
// file_size follows it and gives the size of its target.
InputFile Describe(const fs::path &path, CodePage codePage)
{
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec)
        throw FileError(path, platform::ErrorText(ec, path));
    return {path, EncodeName(path, path.filename().u8string(), codePage), size};
}

// Why an item of a directory cannot stand for a file of the table, or nothing when it is
// one (a regular file, or a symlink to one). Reads only the items' status: a FIFO is never opened.
std::optional<std::string> ItemProblem(const fs::path &item)
{
    std::error_code ec;
    // symlink_status looks at the item itself and status at what it leads to. Both are needed to
    // tell a link to a folder from a folder, and a dangling link from other failures.
    fs::file_status link = fs::symlink_status(item, ec);
    if (ec)
        return platform::ErrorText(ec, item);
    fs::file_status target = fs::status(item, ec);
    bool isLink = fs::is_symlink(link);
    // Tested before ec, because status can set ec for a missing target too, and the plain system
    // error would then hide that the item is a dangling link.
    if (isLink && !fs::exists(target))
        return std::string("a dangling symlink: it names nothing to pack");
    if (ec)
        return platform::ErrorText(ec, item);
    switch (target.type()) {
    case fs::file_type::regular: return std::nullopt;
    case fs::file_type::directory:
        return std::string(isLink ? "a symlink to a folder" : "a folder") +
               ": the launcher writes one flat folder; give its files by name or flatten it";
    case fs::file_type::fifo: return std::string("a FIFO: not a regular file, so nothing to pack");
    case fs::file_type::socket: return std::string("a socket: not a regular file, so nothing to pack");
    case fs::file_type::block:
    case fs::file_type::character: return std::string("a device: not a regular file, so nothing to pack");
    default: return std::string("not a regular file, so nothing to pack");
    }
}

// Takes UTF-8 text, not code page bytes. The name is cut at its first dot, so "CON.tar.gz" is
// judged as "con".
bool IsReservedDeviceName(std::string_view name)
{
    // Windows reserves these with any extension, and ignores spaces before the dot.
    std::string base = AsciiLower(name.substr(0, name.find('.')));
    // "NUL .txt" leaves "nul " and then "nul". When nothing but spaces is left, find_last_not_of
    // gives npos, npos + 1 wraps to 0 and the whole string is erased.
    base.erase(base.find_last_not_of(' ') + 1);
    if (base == "con" || base == "prn" || base == "aux" || base == "nul")
        return true;
    // A base shorter than three characters never compares equal here, so substr(3) below cannot
    // throw.
    if (base.compare(0, 3, "com") != 0 && base.compare(0, 3, "lpt") != 0)
        return false;
    std::string digit = base.substr(3); // the superscript digits count as digits there too
    // A superscript digit takes two bytes in UTF-8, hence the comparison as strings. "com1" is
    // reserved; "com", "com0" and "com10" are not.
    return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == u8"\u00b9" || digit == u8"\u00b2" ||
           digit == u8"\u00b3";
}

} // namespace

std::vector<InputFile> CollectInputs(const std::vector<std::string> &args, CodePage codePage)
{
    std::vector<InputFile> inputs;
    for (const auto &arg : args) {
        std::error_code ec;
        fs::path path = fs::u8path(arg);
        fs::file_status status = fs::status(path, ec);
        if (ec)
            throw FileError(path, platform::ErrorText(ec, path));
        if (fs::is_regular_file(status)) {
            inputs.push_back(Describe(path, codePage));
        } else if (fs::is_directory(status)) {
            std::vector<platform::DirectoryItem> items = platform::DirectoryItems(path);
            std::vector<std::pair<std::string, const platform::DirectoryItem *>> byName;
            for (const auto &item : items)
                byName.push_back({item.path.filename().u8string(), &item});
            std::sort(byName.begin(), byName.end());
            for (const auto &[name, item] : byName) {
                if (item->regularSize) { // what the listing said: nothing more to ask
                    inputs.push_back({item->path, EncodeName(item->path, name, codePage), *item->regularSize, true});
                    continue;
                }
                if (auto problem = ItemProblem(item->path))
                    throw FileError(item->path, *problem);
                inputs.push_back(Describe(item->path, codePage));
                inputs.back().fromFolder = true;
            }
        } else {
            throw FileError(path, "not a regular file or directory");
        }
    }
    return inputs;
}

std::optional<std::string> NameText(std::string_view name, CodePage codePage)
{
    if (codePage)
        return FromCodePage(name, *codePage);
    // char may be signed: 0xE9 would then be -23 and pass for ASCII without the cast.
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::nullopt;
    return std::string(name);
}

std::optional<std::string> NameProblem(std::string_view name, CodePage codePage)
{
    if (name.empty())
        return "the name is empty";
    auto text = NameText(name, codePage);
    if (!text && !codePage)
        return "the name is not ASCII: the launcher writes it in the ANSI code page of the customer's "
               "machine; give --codepage CP, that code page (such as 1252 for Western Europe)";
    if (!text)
        return "the name is no valid text of code page " + std::to_string(*codePage);
    if (name.size() > kMaxNameLength)
        return "the name " + Quoted(*text) + " is " + std::to_string(name.size()) + " bytes long" +
               (codePage ? " in code page " + std::to_string(*codePage) : std::string()) +
               "; a launcher's names hold at most " + std::to_string(kMaxNameLength) +
               " bytes: rename the file to a shorter name";
    // Windows applies these rules to the characters, not the bytes: in code page 932 the
    // second byte of a character can be 0x5C, which is no backslash there.
    for (char c : *text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
            return "the name holds a character that Windows file names cannot hold";
    }
    if (text->back() == '.' || text->back() == ' ')
        return "the name ends in a dot or space, which Windows drops";
    if (IsReservedDeviceName(*text))
        return "the name is a Windows device name";
    return std::nullopt;
}

// Only name is lowered, so SETUP_PROGRAM_NAME must itself be in lower case to match.
bool IsSetupName(std::string_view name) { return AsciiLower(name) == SETUP_PROGRAM_NAME; }

uint64_t TableSize(const std::vector<InputFile> &inputs)
{
    // Summed in 64 bits, so that a total past 4 GiB is seen rather than wrapped. Inputs of 10 and
    // 20 bytes give the table header, two entry headers and 30 bytes; names add nothing of their
    // own.
    uint64_t size = kTableHeaderSize;
    for (const auto &input : inputs)
        size += kEntryHeaderSize + input.size;
    return size;
}

std::string PastSizeField(const std::string &thing, uint64_t size)
{
    return thing + " is " + std::to_string(size) + " bytes; the format holds at most " + SizeText(UINT32_MAX);
}

void CheckInputs(const std::vector<InputFile> &inputs, CodePage codePage)
{
    // Keyed by the case-folded text, each name leading to the first input that had it. The
    // pointers stay valid because inputs is not changed here.
    std::map<std::string, const InputFile *> byName;
    for (const auto &input : inputs) {
        if (auto problem = NameProblem(input.name, codePage))
            throw FileError(input.path, *problem);
        if (input.size > UINT32_MAX)
            throw FileError(input.path, PastSizeField("the file", input.size));
        // NameText cannot return nothing here, since NameProblem has already refused names that do
        // not decode.
        std::string key = FoldCase(*NameText(input.name, codePage));
        auto [it, added] = byName.emplace(key, &input);
        std::error_code notThere; // names of files that do not exist are only compared
        // The three cases go from narrow to wide: the same path, then the same file by another
        // path ("a/x.txt" and "a/./x.txt"), then different files whose names differ at most in
        // case. Inputs with different names are not compared, even if they are one file.
        if (!added && input.path == it->second->path)
            throw FileError(input.path, "is given twice");
        if (!added && fs::equivalent(input.path, it->second->path, notThere))
            throw TwoFilesError(input.path, "is given twice, also as ", it->second->path);
        if (!added)
            throw TwoFilesError(input.path, "the name is the same on Windows as that of ", it->second->path);
    }
    // Comes before the search for the setup program, which would fail on an empty list with a less
    // helpful message.
    if (inputs.empty())
        throw PackError(kNoInputFiles);
    if (!SetupEntry(inputs))
        throw PackError("no input is named " SETUP_PROGRAM_NAME ", the program the launcher starts");
    // Each size can fit its 32-bit field and the table still be too large: one file of 3 GiB
    // passes the test in the loop and fails here, as the limit is 1610612736 bytes.
    uint64_t tableSize = TableSize(inputs);
    if (tableSize > kMaxTableSize)
        throw PackError("the table would be " + std::to_string(tableSize) + " bytes; at most " +
                        std::to_string(kMaxTableSize) + " fit a 32-bit launcher");
}

std::vector<fs::path> InputPaths(const std::vector<InputFile> &inputs)
{
    std::vector<fs::path> paths;
    for (const auto &input : inputs)
        paths.push_back(input.path);
    return paths;
}

void CheckOutputIsNoOperand(const fs::path &output, const std::vector<std::string> &operands,
                            std::vector<fs::path> files)
{
    for (const std::string &operand : operands) {
        fs::path path = fs::u8path(operand);
        files.push_back(path);
        std::error_code ec;
        if (fs::is_directory(path, ec))
            files.push_back(path / output.filename());
    }
    CheckOutputIsNoInput(output, files);
}

void CheckOutputIsNoInput(const fs::path &output, const std::vector<fs::path> &read)
{
    std::optional<platform::FileStamp> out = platform::StampOf(output);
    if (!out)
        return; // an output that does not exist yet is no input
    for (const auto &input : read) {
        // Only a file of the output's size can be it: its size is cheap to ask, its identity not.
        std::error_code ec;
        if (fs::file_size(input, ec) != out->size || ec)
            continue;
        std::optional<platform::FileStamp> in = platform::StampOf(input);
        if (in && in->SameFile(*out))
            throw TwoFilesError(output, "is also an input (", input, "); writing it would replace that file");
    }
}
