// Bytes to be written: held in memory, or ranges of files copied only when written, so that a
// payload of any size passes through a small buffer.
#ifndef PACK_CONTENTS_H
#define PACK_CONTENTS_H

#include <cstdint>
#include <filesystem>
#include <variant>
#include <vector>

#include "output_file.h"

struct FileRange {
    std::filesystem::path path;
    uint64_t offset = 0;
    uint64_t size = 0;
    // An input file, which must still hold exactly size bytes; otherwise a part of a larger file.
    bool wholeFile = false;
};

using ContentsPiece = std::variant<std::vector<unsigned char>, FileRange>;

struct Contents {
    std::vector<ContentsPiece> pieces;

    uint64_t Size() const;
    void WriteTo(OutputFile &out) const;
};

#endif
