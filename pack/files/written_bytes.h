// What an output was written with, kept as it is written: the bytes that came from memory, and
// the ranges copied from other files by reference, with the stamp each file had then. So that,
// once another program has had the output (a signing command), every byte it should still hold
// can be checked without a second copy of it.
#ifndef PACK_FILES_WRITTEN_BYTES_H
#define PACK_FILES_WRITTEN_BYTES_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "files/file_range.h"
#include "platform/platform.h"

class WrittenBytes {
public:
    // A range of the output left out of a comparison, such as a field another program may set.
    struct Skipped {
        uint64_t offset, size;
    };
    struct Difference {
        uint64_t offset;
        unsigned char written;
        std::optional<unsigned char> found; // none where the file ends first
    };

    void Add(const void *data, size_t size);
    // range as it was copied from a file of that stamp.
    void AddRange(const FileRange &range, const platform::FileStamp &stamp);
    // Bytes already added overwritten, wherever they came from.
    void Patch(uint64_t offset, const void *data, size_t size);
    uint64_t Size() const { return size_; }

    // The first byte of file, but those skipped, that is not what was written; none when the
    // file holds every byte written (it may hold more after them). Throws PackError when a
    // file cannot be read, or one that was copied from is no longer what it was.
    std::optional<Difference> FirstDifference(const platform::File &file, const std::vector<Skipped> &skipped) const;

private:
    struct Copied {
        FileRange range;
        platform::FileStamp stamp;
    };
    struct Piece {
        uint64_t offset;
        std::variant<std::vector<unsigned char>, Copied> bytes;
    };
    struct Patched {
        uint64_t offset;
        std::vector<unsigned char> bytes;
    };

    std::optional<Difference> Compare(const platform::File &file, uint64_t offset, std::vector<unsigned char> &expected,
                                      const std::vector<Skipped> &skipped) const;

    std::vector<Piece> pieces_;
    std::vector<Patched> patches_;
    uint64_t size_ = 0;
};

#endif
