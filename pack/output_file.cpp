#include "output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "error.h"

namespace fs = std::filesystem;

namespace {

// Small enough to stay in the processor's cache between the read, the watcher and the write.
constexpr size_t kBufferSize = 256 << 10;
constexpr size_t kKernelChunk = 1 << 30;

std::string ErrnoText() { return std::strerror(errno); }

} // namespace

int OutputFile::Descriptor::Close()
{
    int fd = fd_;
    fd_ = -1;
    return fd < 0 ? 0 : close(fd);
}

OutputFile::OutputFile(fs::path path, Copying copying)
    : path_(std::move(path)), copying_(copying), buffer_(kBufferSize)
{
    if (fs::is_directory(path_))
        throw FileError(path_.string(), "is a directory");
    std::random_device random;
    for (int attempt = 0; attempt < 16 && file_.Get() < 0; attempt++) {
        temp_ = path_;
        temp_ += ".tmp-" + std::to_string(random());
        // O_EXCL: never open a file that is already there.
        int fd = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            throw FileError(path_.string(),
                            "cannot create a temporary file beside it: " + ErrnoText());
        file_.Reset(fd);
    }
    if (file_.Get() < 0)
        throw FileError(path_.string(), "cannot create a temporary file beside it");
}

OutputFile::~OutputFile()
{
    if (file_.Get() >= 0) {
        file_.Close();
        std::error_code ignored;
        fs::remove(temp_, ignored);
    }
}

void OutputFile::WriteAt(uint64_t offset, const void *data, size_t size)
{
    auto bytes = static_cast<const unsigned char *>(data);
    while (size > 0) {
        ssize_t done = pwrite(file_.Get(), bytes, size, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            throw FileError(path_.string(), "cannot write: " + ErrnoText());
        bytes += done;
        offset += static_cast<uint64_t>(done);
        size -= static_cast<size_t>(done);
    }
}

void OutputFile::Flush()
{
    WriteAt(flushed_, buffer_.data(), buffered_);
    flushed_ += buffered_;
    buffered_ = 0;
}

void OutputFile::Write(const void *data, size_t size)
{
    // An empty piece may come with no buffer at all.
    if (size == 0)
        return;
    if (watcher_)
        watcher_(static_cast<const unsigned char *>(data), size);
    if (size > buffer_.size() - buffered_)
        Flush();
    if (size >= buffer_.size()) {
        WriteAt(flushed_, data, size);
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
    uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    return copying_ == Copying::InKernel && !watcher_ && offset % page == (flushed_ + buffered_) % page;
}

// Returns how many bytes it copied: it stops at the first error, or at an early end, which
// the copy through the buffer then reports or works around.
uint64_t OutputFile::CopyInKernel(int in, uint64_t offset, uint64_t size)
{
    Flush();
    uint64_t done = 0;
    while (done < size) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(size - done, kKernelChunk));
        off_t from = static_cast<off_t>(offset + done), to = static_cast<off_t>(flushed_);
        ssize_t got = copy_file_range(in, &from, file_.Get(), &to, want, 0);
        if (got <= 0)
            break;
        flushed_ += static_cast<uint64_t>(got);
        done += static_cast<uint64_t>(got);
    }
    return done;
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

void OutputFile::Copy(int in, const fs::path &source, uint64_t offset, uint64_t size)
{
    if (CanCopyInKernel(offset)) {
        uint64_t done = CopyInKernel(in, offset, size);
        offset += done;
        size -= done;
    }
    while (size > 0) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(size, AlignedRoom()));
        ssize_t got = pread(in, buffer_.data() + buffered_, want, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw FileError(source.string(), "cannot read: " + ErrnoText());
        if (got == 0)
            throw FileError(source.string(), "the file shrank while it was being packed");
        if (watcher_)
            watcher_(buffer_.data() + buffered_, static_cast<size_t>(got));
        buffered_ += static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
        size -= static_cast<uint64_t>(got);
    }
}

int OutputFile::OpenSource(const fs::path &source) const
{
    int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw FileError(source.string(), "cannot open: " + ErrnoText());
    return fd;
}

void OutputFile::CopyFrom(const fs::path &source, uint64_t size)
{
    Descriptor in(OpenSource(source));
    Copy(in.Get(), source, 0, size);
    char next;
    ssize_t more;
    do
        more = pread(in.Get(), &next, 1, static_cast<off_t>(size));
    while (more < 0 && errno == EINTR);
    if (more < 0)
        throw FileError(source.string(), "cannot read: " + ErrnoText());
    if (more > 0)
        throw FileError(source.string(), "the file grew while it was being packed");
}

void OutputFile::CopyRange(const fs::path &source, uint64_t offset, uint64_t size)
{
    Descriptor in(OpenSource(source));
    Copy(in.Get(), source, offset, size);
}

void OutputFile::Patch(uint64_t offset, const void *data, size_t size)
{
    Flush();
    WriteAt(offset, data, size);
}

void OutputFile::Watch(std::function<void(const unsigned char *, size_t)> watcher)
{
    watcher_ = std::move(watcher);
}

void OutputFile::Commit()
{
    // Should this fail, the destructor removes the temporary file.
    Flush();
    std::error_code ec;
    if (file_.Close() != 0) {
        std::string reason = ErrnoText();
        fs::remove(temp_, ec);
        throw FileError(path_.string(), "cannot write: " + reason);
    }
    fs::rename(temp_, path_, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp_, ignored);
        throw FileError(path_.string(), "cannot rename into place: " + ec.message());
    }
}
