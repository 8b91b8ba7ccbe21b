// The files that go into a table: gathered from the command line and checked against what
// the launcher can write on Windows, before any output exists.
#ifndef PACK_INPUTS_H
#define PACK_INPUTS_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct InputFile {
    std::filesystem::path path;
    std::string name; // the entry's name: the file's own name
    uint64_t size;
};

// Files in the order given; a directory stands for its regular files, sorted by name.
std::vector<InputFile> CollectInputs(const std::vector<std::string> &args);

// Why name cannot be an entry's name, or nothing when it can.
std::optional<std::string> NameProblem(std::string_view name);

// The size of the table that holds inputs.
uint64_t TableSize(const std::vector<InputFile> &inputs);

// Throws PackError naming the first input that the launcher could not extract as written.
void CheckInputs(const std::vector<InputFile> &inputs);

// Throws PackError when output is one of the inputs, which writing it would replace.
void CheckOutputIsNoInput(const std::filesystem::path &output, const std::vector<InputFile> &inputs);

// The largest table we pack: the launcher's image, table included, must still map into a
// 32-bit process's address space.
constexpr uint64_t kMaxTableSize = 1536ull << 20;

#endif
