// The files that go into a table: gathered from the command line and checked against what
// the launcher can write on Windows, before any output exists.
#ifndef PACK_TABLE_INPUTS_H
#define PACK_TABLE_INPUTS_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Windows ANSI code page of the machines a launcher is for, in which its names are
// written; none: names of ASCII alone.
using CodePage = std::optional<unsigned>;

struct InputFile {
    std::filesystem::path path;
    std::string name; // the entry's name: the file's own name, as the bytes of the code page
    uint64_t size;
    bool fromFolder = false; // found in a folder given, not given by name
};

// Files in the order given, their names converted into codePage; a directory stands for its
// regular files (a symlink to one counts as that file), sorted by their names' UTF-8 bytes.
// Throws PackError naming a name the code page cannot hold, or anything else in a directory.
std::vector<InputFile> CollectInputs(const std::vector<std::string> &args, CodePage codePage = std::nullopt);

// The text, as UTF-8, that the bytes of an entry's name stand for on Windows, or nothing
// when they stand for none: without a code page only ASCII stands for itself.
std::optional<std::string> NameText(std::string_view name, CodePage codePage);

// Whether an entry's name is the program the launcher starts: SETUP_PROGRAM_NAME, in any case.
bool IsSetupName(std::string_view name);

// The entry the launcher starts, or null when there is none: the last of that name in any
// case, as a later file replaces an earlier one of the same name. Entry is anything with a name.
template <class Entry> const Entry *SetupEntry(const std::vector<Entry> &entries)
{
    const Entry *setup = nullptr;
    for (const Entry &entry : entries)
        if (IsSetupName(entry.name))
            setup = &entry;
    return setup;
}

// Why name, the bytes of an entry's name, cannot be one, or nothing when it can: its length
// in bytes, then the Windows file-name rules on the characters it stands for.
std::optional<std::string> NameProblem(std::string_view name, CodePage codePage = std::nullopt);

// The size of the table that holds inputs.
uint64_t TableSize(const std::vector<InputFile> &inputs);

// Throws PackError naming the first input that the launcher could not extract as written.
void CheckInputs(const std::vector<InputFile> &inputs, CodePage codePage = std::nullopt);

// The files of inputs, in their order.
std::vector<std::filesystem::path> InputPaths(const std::vector<InputFile> &inputs);

// Throws PackError when output is one of the files read, which writing it would replace.
void CheckOutputIsNoInput(const std::filesystem::path &output, const std::vector<std::filesystem::path> &read);
// The same before the inputs are collected: output is none of the operands, nor a file of a
// folder among them, nor one of the files.
void CheckOutputIsNoOperand(const std::filesystem::path &output, const std::vector<std::string> &operands,
                            std::vector<std::filesystem::path> files = {});

// "THING is N bytes; the format holds at most 4 GiB - 1": past the 32 bits of a size, the
// table's or an entry's.
std::string PastSizeField(const std::string &thing, uint64_t size);

// Given no input files, or a folder of none.
constexpr char kNoInputFiles[] = "no input files";

// The largest table we pack: the launcher's image, table included, must still map into a
// 32-bit process's address space.
constexpr uint64_t kMaxTableSize = 1536ull << 20;

#endif
