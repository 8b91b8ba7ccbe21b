#include "files/range_reader.h"

#include <algorithm>
#include <memory>

#include "base/error.h"

namespace {

constexpr size_t kPageAlignment = 4096;

} // namespace

UnchangedInput::UnchangedInput(const platform::File &file, uint64_t size)
    : file_(file), size_(size), opened_(file.Stamp())
{
    if (opened_.size != size)
        throw opened_.size < size ? FileShrank(file.Path()) : FileGrew(file.Path());
}

void UnchangedInput::Check() const
{
    char next;
    if (file_.ReadAt(&next, 1, size_) > 0)
        throw FileGrew(file_.Path());
    platform::FileStamp now = file_.Stamp();
    if (now.size != size_)
        throw now.size < size_ ? FileShrank(file_.Path()) : FileGrew(file_.Path());
    // Renamed over or removed: what was read is no longer the file of that name. First, as
    // losing its name changes the file too.
    if (!platform::StillNamed(file_, now))
        throw FileError(file_.Path(), "the file was replaced while it was read");
    if (now != opened_)
        throw FileError(file_.Path(), "the file was written to while it was read");
}

RangeReader::RangeReader(const FileRange &range)
    : range_(range), owned_(platform::File::OpenForReading(range.path)), file_(*owned_)
{
    if (range.wholeFile)
        input_.emplace(file_, range.size);
}

RangeReader::RangeReader(const FileRange &range, const platform::File &open) : range_(range), file_(open) {}

size_t RangeReader::Read(unsigned char *data, size_t size)
{
    // Stops at the range's end: with 100 bytes in the range and 90 done, a request for 64 becomes
    // 10. A request for 0 bytes counts as the end too, so size must be above 0.
    size_t want = static_cast<size_t>(std::min<uint64_t>(size, range_.size - done_));
    if (want == 0) {
        if (input_ && !checked_) {
            checked_ = true;
            input_->Check();
        }
        return 0;
    }
    size_t got = file_.ReadAt(data, want, range_.offset + done_);
    if (got == 0)
        throw input_ ? FileShrank(range_.path)
                     : FileError(range_.path, "ends before offset " + std::to_string(range_.offset + range_.size));
    done_ += got;
    return got;
}

// Left uninitialised: every byte is read into before it is used, and zeroing a megabyte per
// entry was most of the time of a table of small files.
ChunkBuffer::ChunkBuffer(size_t size) : bytes_(new unsigned char[size + kPageAlignment]), size_(size)
{
    // Aligning skips at most 4095 bytes, which the extra page allocated above covers, so size
    // bytes still fit. bytes_ keeps the address that was allocated, which is the one to free.
    void *start = bytes_.get();
    size_t room = size + kPageAlignment;
    data_ = static_cast<unsigned char *>(std::align(kPageAlignment, size, start, room));
}

void ForEachChunk(const FileRange &range, ChunkBuffer &buffer,
                  const std::function<void(const unsigned char *, size_t)> &consume)
{
    RangeReader reader(range);
    while (size_t got = reader.Read(buffer.Data(), buffer.Size()))
        consume(buffer.Data(), got);
}
