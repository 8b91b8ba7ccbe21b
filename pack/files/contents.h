// Bytes to be written: held in memory, or ranges of files copied only when written, so that a
// payload of any size passes through a small buffer.
#ifndef PACK_FILES_CONTENTS_H
#define PACK_FILES_CONTENTS_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "files/file_range.h"
#include "files/output_file.h"

using ContentsPiece = std::variant<std::vector<unsigned char>, FileRange>;

struct Contents {
    std::vector<ContentsPiece> pieces;

    uint64_t Size() const;
    // The first most bytes, in memory: for the small resources that are read back, such as an
    // icon, where most is all that a resource of the kind can hold.
    std::vector<unsigned char> Read(uint64_t most = UINT64_MAX) const;
    void WriteTo(OutputFile &out) const;
};

// The whole of a small file, such as a publisher's icon, of at most most bytes: a larger one is
// refused before it is read, as "more than what may hold"; throws FileError when it cannot be
// read.
std::vector<unsigned char> ReadWholeFile(const std::filesystem::path &path, uint64_t most, const std::string &what);

#endif
