#include "files/range_reader.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "base/error.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kPageAlignment = 4096;

fs::file_time_type LastWritten(const fs::path &path)
{
    std::error_code ec;
    fs::file_time_type time = fs::last_write_time(path, ec);
    if (ec)
        throw FileError(path, "cannot read: " + ec.message());
    return time;
}

} // namespace

RangeReader::RangeReader(const FileRange &range)
    : range_(range), file_(platform::File::OpenForReading(range.path)),
      written_(range.wholeFile ? LastWritten(range.path) : fs::file_time_type())
{
}

size_t RangeReader::Read(unsigned char *data, size_t size)
{
    size_t want = static_cast<size_t>(std::min<uint64_t>(size, range_.size - done_));
    if (want == 0) {
        if (range_.wholeFile && !checked_) {
            checked_ = true;
            CheckUnchanged();
        }
        return 0;
    }
    size_t got = file_.ReadAt(data, want, range_.offset + done_);
    if (got == 0)
        throw FileError(range_.path, range_.wholeFile ? "the file shrank while it was read"
                                                      : "ends before offset " +
                                                            std::to_string(range_.offset + range_.size));
    done_ += got;
    return got;
}

void RangeReader::CheckUnchanged() const
{
    char next;
    if (file_.ReadAt(&next, 1, range_.size) > 0)
        throw FileError(range_.path, "the file grew while it was read");
    if (LastWritten(range_.path) != written_)
        throw FileError(range_.path, "the file was written to while it was read");
}

ChunkBuffer::ChunkBuffer(size_t size) : bytes_(size + kPageAlignment), size_(size)
{
    void *start = bytes_.data();
    size_t room = bytes_.size();
    data_ = static_cast<unsigned char *>(std::align(kPageAlignment, size, start, room));
}

void ForEachChunk(const FileRange &range, const std::function<void(const unsigned char *, size_t)> &consume)
{
    ChunkBuffer buffer;
    RangeReader reader(range);
    while (size_t got = reader.Read(buffer.Data(), buffer.Size()))
        consume(buffer.Data(), got);
}
