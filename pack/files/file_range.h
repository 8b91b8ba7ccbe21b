// A range of bytes in a file: an input, or a part of an image such as a resource's data.
#ifndef PACK_FILES_FILE_RANGE_H
#define PACK_FILES_FILE_RANGE_H

#include <cstdint>
#include <filesystem>

struct FileRange {
    std::filesystem::path path;
    uint64_t offset = 0;
    uint64_t size = 0;
    // An input file, which must still hold exactly size bytes; otherwise a part of a larger file.
    bool wholeFile = false;
};

#endif
