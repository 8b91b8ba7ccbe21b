// A range of a file read from start to end, a chunk at a time, so that a payload of any size
// is read through a small buffer. An input file (a whole-file range) that changes while it is
// read is reported: one that shrinks, grows, or is written to meanwhile.
#ifndef PACK_FILES_RANGE_READER_H
#define PACK_FILES_RANGE_READER_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "files/file_range.h"
#include "platform/platform.h"

class RangeReader {
public:
    explicit RangeReader(const FileRange &range);

    // Reads the next up to size bytes of the range into data; 0 once all are read. Throws
    // FileError when the file ends early, or, when an input's 0 comes, if it changed.
    size_t Read(unsigned char *data, size_t size);

private:
    void CheckUnchanged() const;

    FileRange range_;
    platform::File file_;
    std::filesystem::file_time_type written_;
    uint64_t done_ = 0;
    bool checked_ = false;
};

// A buffer for chunks read from files, aligned to a page: the kernel copies into it several
// times faster than into memory at an odd offset from the page cache's pages.
class ChunkBuffer {
public:
    explicit ChunkBuffer(size_t size = 1 << 20);
    unsigned char *Data() { return data_; }
    size_t Size() const { return size_; }

private:
    std::vector<unsigned char> bytes_;
    unsigned char *data_;
    size_t size_;
};

// Passes every byte of range to consume, a chunk at a time.
void ForEachChunk(const FileRange &range, const std::function<void(const unsigned char *, size_t)> &consume);

#endif
