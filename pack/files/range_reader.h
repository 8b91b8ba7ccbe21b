// A range of a file read from start to end, a chunk at a time, so that a payload of any size
// is read through a small buffer. An input file (a whole-file range) that changes while it is
// read is reported: one that shrinks, grows, is written to or replaced meanwhile.
#ifndef PACK_FILES_RANGE_READER_H
#define PACK_FILES_RANGE_READER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "files/file_range.h"
#include "platform/platform.h"

// The check that an input read whole stayed the file it was when opened: its size, its last
// write and its identity, the path still naming it. Pack and verify read inputs through it.
class UnchangedInput {
public:
    // Throws FileError when file, just opened, no longer holds size bytes.
    UnchangedInput(const platform::File &file, uint64_t size);
    // Once every byte is read: throws FileError naming the file when it grew, shrank, was
    // written to or replaced since it was opened.
    void Check() const;

private:
    const platform::File &file_;
    uint64_t size_;
    platform::FileStamp opened_;
};

class RangeReader {
public:
    // Reads range from its file, opened here.
    explicit RangeReader(const FileRange &range);
    // Reads range, a part of a file, through open, that file opened once for many ranges.
    RangeReader(const FileRange &range, const platform::File &open);

    // Reads the next up to size bytes of the range into data; 0 once all are read. Throws
    // FileError when the file ends early, or, when an input's 0 comes, if it changed.
    size_t Read(unsigned char *data, size_t size);

private:
    FileRange range_;
    std::optional<platform::File> owned_;
    const platform::File &file_;
    std::optional<UnchangedInput> input_; // for a whole file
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
    std::unique_ptr<unsigned char[]> bytes_;
    unsigned char *data_;
    size_t size_;
};

// Passes every byte of range to consume, a chunk at a time through buffer, which a caller
// reading many ranges keeps for all of them.
void ForEachChunk(const FileRange &range, ChunkBuffer &buffer,
                  const std::function<void(const unsigned char *, size_t)> &consume);

#endif
