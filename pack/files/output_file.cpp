#include "files/output_file.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "base/error.h"
#include "base/file_kind.h"
#include "files/range_reader.h"

namespace fs = std::filesystem;

namespace {

// Small enough to stay in the processor's cache between the read, the watcher and the write.
constexpr size_t kBufferSize = 256 << 10;

// Throws FileError unless path is a regular file or nothing yet, in a folder that exists.
void CheckOutputTarget(const fs::path &path)
{
    // Only a regular file is replaced, or a symbolic link itself (but one to a directory): never
    // a device or a FIFO.
    std::error_code ec;
    fs::file_status status = fs::symlink_status(path, ec);
    if (fs::is_symlink(status) && fs::is_directory(path, ec))
        status = fs::status(path, ec);
    if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_symlink(status))
        throw FileError(path, NotRegularFile(status) + "; it is left as it is");
    // Named here, as the temporary file's creation would name that file instead.
    fs::path folder = path.parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec))
        throw FileError(path, fs::exists(folder, ec) ? PathInMessage(folder) + " is not a folder"
                                                     : "the folder " + PathInMessage(folder) + " does not exist");
}

} // namespace

void CheckOutputPlace(const fs::path &path)
{
    CheckOutputTarget(path);
    // The file a failure leaves nothing of: the folder takes one now.
    platform::PendingFile probe(path);
}

OutputFile::OutputFile(fs::path path, Copying copying)
    : path_(std::move(path)), copying_(copying), buffer_(kBufferSize)
{
    CheckOutputTarget(path_);
    file_.emplace(path_);
}

platform::PendingFile &OutputFile::Pending()
{
    if (!file_)
        throw std::logic_error("output " + ShownPath(path_) + " written to after it was committed");
    return *file_;
}

void OutputFile::Flush()
{
    Pending().Output().WriteAt(buffer_.data(), buffered_, flushed_);
    flushed_ += buffered_;
    buffered_ = 0;
}

void OutputFile::Write(const void *data, size_t size)
{
    // An empty piece may come with no buffer at all.
    if (size == 0)
        return;
    Pending();
    written_.Add(data, size);
    if (watcher_)
        watcher_(static_cast<const unsigned char *>(data), size);
    if (size > buffer_.size() - buffered_)
        Flush();
    if (size >= buffer_.size()) {
        Pending().Output().WriteAt(data, size, flushed_);
        flushed_ += size;
        return;
    }
    std::memcpy(buffer_.data() + buffered_, data, size);
    buffered_ += size;
}

void OutputFile::WriteZeros(uint64_t count)
{
    static const char zeros[4096] = {};
    for (; count > sizeof zeros; count -= sizeof zeros)
        Write(zeros, sizeof zeros);
    Write(zeros, static_cast<size_t>(count));
}

bool OutputFile::CanCopyInKernel(uint64_t offset) const
{
    // Watched bytes pass through the processor anyway: summed in the buffer they were read
    // into, they cost less than mapped back from the page cache. And the kernel copies a
    // range that starts at another offset within a page slower than the buffer does.
    uint64_t page = platform::PageSize();
    return copying_ == Copying::InKernel && !watcher_ && offset % page == (flushed_ + buffered_) % page;
}

// Room in the buffer up to the next multiple of its size in the file, where the page cache
// takes writes fastest; flushes first when there is none.
size_t OutputFile::AlignedRoom()
{
    size_t size = buffer_.size();
    size_t toBoundary = size - static_cast<size_t>((flushed_ + buffered_) % size);
    if (buffered_ > 0 && (toBoundary == size || buffered_ == size)) {
        Flush();
        toBoundary = size - static_cast<size_t>(flushed_ % size);
    }
    return std::min(toBoundary, size - buffered_);
}

// The kernel copy stops at the first error or at an early end, which the copy through the
// buffer then reports or works around.
void OutputFile::Copy(const platform::File &in, uint64_t offset, uint64_t size)
{
    if (CanCopyInKernel(offset)) {
        Flush();
        uint64_t done = platform::CopyInKernel(in, offset, Pending().Output(), flushed_, size);
        flushed_ += done;
        offset += done;
        size -= done;
    }
    while (size > 0) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(size, AlignedRoom()));
        size_t got = in.ReadAt(buffer_.data() + buffered_, want, offset);
        if (got == 0)
            throw FileShrank(in.Path());
        if (watcher_)
            watcher_(buffer_.data() + buffered_, got);
        buffered_ += got;
        offset += got;
        size -= got;
    }
}

void OutputFile::CopyFrom(const fs::path &source, uint64_t size)
{
    platform::File in = platform::File::OpenForReading(source);
    UnchangedInput unchanged(in, size);
    Pending();
    written_.AddRange({source, 0, size, true}, in.Stamp());
    Copy(in, 0, size);
    unchanged.Check();
}

void OutputFile::CopyRange(const fs::path &source, uint64_t offset, uint64_t size)
{
    platform::File in = platform::File::OpenForReading(source);
    Pending();
    written_.AddRange({source, offset, size, false}, in.Stamp());
    Copy(in, offset, size);
}

void OutputFile::Patch(uint64_t offset, const void *data, size_t size)
{
    Flush();
    Pending().Output().WriteAt(data, size, offset);
    written_.Patch(offset, data, size);
}

void OutputFile::Watch(std::function<void(const unsigned char *, size_t)> watcher)
{
    watcher_ = std::move(watcher);
}

void OutputFile::Commit(const std::function<void(const fs::path &temp, const WrittenBytes &written)> &finish)
{
    // Should this fail, the pending file removes itself.
    Flush();
    if (finish)
        Pending().Commit([&](const fs::path &temp) { finish(temp, written_); });
    else
        Pending().Commit();
    file_.reset();
}
