/*
 * Turns command-line paths into a list of input files and checks that list against Windows naming
 * rules, the table's limits and the chosen output. CollectInputs records paths, names and sizes,
 * and CheckInputs then judges them, throwing at the first problem. Both work without reading any
 * file's contents, so a size is the one the file had when it was collected. NameProblem stands
 * apart from the list so that names read from an existing table can be judged by the same rules.
 */
#include "inputs.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <system_error>

#include "error.h"
#include "file_table.h"

namespace fs = std::filesystem;

namespace {

InputFile Describe(const fs::path &path)
{
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec)
        throw FileError(path.string(), ec.message());
    // The name drops the folders, so a/x.txt and b/x.txt both become x.txt and collide in
    // CheckInputs.
    return {path, path.filename().u8string(), size};
}

std::string AsciiLower(std::string_view text)
{
    std::string lower(text);
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which the
    // bytes of non-ASCII names have where char is signed.
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool IsReservedDeviceName(std::string_view name)
{
    // Windows reserves these with any extension, and ignores spaces before the dot.
    std::string base = AsciiLower(name.substr(0, name.find('.')));
    // "CON .txt" has become "con " here and ends as "con". With nothing but spaces the search
    // gives npos, and npos + 1 is 0, so the whole string is erased.
    base.erase(base.find_last_not_of(' ') + 1);
    if (base == "con" || base == "prn" || base == "aux" || base == "nul")
        return true;
    return base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

} // namespace

std::vector<InputFile> CollectInputs(const std::vector<std::string> &args)
{
    std::vector<InputFile> inputs;
    for (const auto &arg : args) {
        std::error_code ec;
        fs::path path = fs::u8path(arg);
        fs::file_status status = fs::status(path, ec);
        if (ec)
            throw FileError(arg, ec.message());
        if (fs::is_regular_file(status)) {
            inputs.push_back(Describe(path));
        } else if (fs::is_directory(status)) {
            // Subfolders are not entered; they and other non-regular items are passed over without
            // a message.
            std::vector<fs::path> files;
            for (const auto &item : fs::directory_iterator(path, ec))
                if (item.is_regular_file())
                    files.push_back(item.path());
            if (ec)
                throw FileError(arg, ec.message());
            // Compares bytes, so the order depends on neither the file system nor the locale:
            // "B.txt" comes before "a.txt".
            std::sort(files.begin(), files.end(), [](const fs::path &a, const fs::path &b) {
                return a.filename().u8string() < b.filename().u8string();
            });
            for (const auto &file : files)
                inputs.push_back(Describe(file));
        } else {
            throw FileError(arg, "not a regular file or directory");
        }
    }
    return inputs;
}

std::optional<std::string> NameProblem(std::string_view name)
{
    // Must come first, as name.back() below needs a character.
    if (name.empty())
        return "the name is empty";
    if (name.size() > kMaxNameLength)
        return "the name is " + std::to_string(name.size()) + " bytes long; the table holds at most " +
               std::to_string(kMaxNameLength);
    // Both slashes and the colon are refused, so an accepted name is a single path component; "."
    // and ".." fall to the trailing dot test below.
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
            return "the name holds a character that Windows file names cannot hold";
    }
    if (name.back() == '.' || name.back() == ' ')
        return "the name ends in a dot or space, which Windows drops";
    if (IsReservedDeviceName(name))
        return "the name is a Windows device name";
    return std::nullopt;
}

uint64_t TableSize(const std::vector<InputFile> &inputs)
{
    uint64_t size = kTableHeaderSize;
    for (const auto &input : inputs)
        size += kEntryHeaderSize + input.size;
    return size;
}

void CheckInputs(const std::vector<InputFile> &inputs)
{
    std::map<std::string, const InputFile *> byName;
    bool hasSetup = false;
    for (const auto &input : inputs) {
        if (auto problem = NameProblem(input.name))
            throw FileError(input.path.string(), *problem);
        if (input.size > UINT32_MAX)
            throw FileError(input.path.string(), "the file is " + std::to_string(input.size) +
                                                     " bytes; an entry holds at most 4 GiB - 1");
        std::string key = AsciiLower(input.name);
        // On a clash emplace keeps the earlier entry and returns it, so the message can name both
        // files: "Data.cab" after "data.cab" finds the first.
        auto [it, added] = byName.emplace(key, &input);
        if (!added)
            throw FileError(input.path.string(),
                            "the name is the same on Windows as that of " + it->second->path.string());
        hasSetup = hasSetup || key == "setup.exe";
    }
    // Tested before hasSetup, which an empty list would fail too, with a less fitting message.
    if (inputs.empty())
        throw PackError("no input files");
    if (!hasSetup)
        throw PackError("no input is named setup.exe, the program the launcher starts");
    uint64_t tableSize = TableSize(inputs);
    if (tableSize > kMaxTableSize)
        throw PackError("the table would be " + std::to_string(tableSize) + " bytes; at most " +
                        std::to_string(kMaxTableSize) + " fit a 32-bit launcher");
}

void CheckOutputIsNoInput(const fs::path &output, const std::vector<InputFile> &inputs)
{
    for (const auto &input : inputs) {
        std::error_code notThere; // an output that does not exist yet is no input
        // Compares the files themselves, not the spelling of their paths, so a link to an input or
        // a "./" in front is caught as well.
        if (fs::equivalent(output, input.path, notThere))
            throw FileError(output.string(), "is also an input (" + input.path.string() +
                                                 "); writing it would replace that file");
    }
}
