#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <sys/types.h>
#include <system_error>

#include "error.h"

namespace fs = std::filesystem;

namespace {

std::string ErrnoText() { return std::strerror(errno); }

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

} // namespace

OutputFile::OutputFile(fs::path path) : path_(std::move(path))
{
    if (fs::is_directory(path_))
        throw FileError(path_.string(), "is a directory");
    std::random_device random;
    for (int attempt = 0; attempt < 16 && !file_; attempt++) {
        temp_ = path_;
        temp_ += ".tmp-" + std::to_string(random());
        // "x": never open a file that is already there.
        file_ = std::fopen(temp_.string().c_str(), "wbx");
        if (!file_ && errno != EEXIST)
            throw FileError(path_.string(),
                            "cannot create a temporary file beside it: " + ErrnoText());
    }
    if (!file_)
        throw FileError(path_.string(), "cannot create a temporary file beside it");
}

OutputFile::~OutputFile()
{
    if (file_) {
        std::fclose(file_);
        std::error_code ignored;
        fs::remove(temp_, ignored);
    }
}

void OutputFile::Write(const void *data, size_t size)
{
    if (std::fwrite(data, 1, size, file_) != size)
        throw FileError(path_.string(), "cannot write: " + ErrnoText());
    if (watcher_)
        watcher_(static_cast<const unsigned char *>(data), size);
}

void OutputFile::WriteZeros(uint64_t count)
{
    static const char zeros[4096] = {};
    for (; count > sizeof zeros; count -= sizeof zeros)
        Write(zeros, sizeof zeros);
    Write(zeros, static_cast<size_t>(count));
}

void OutputFile::Copy(std::FILE *in, const fs::path &source, uint64_t size)
{
    static char buffer[1 << 16];
    uint64_t left = size;
    while (left > 0) {
        size_t want = left < sizeof buffer ? static_cast<size_t>(left) : sizeof buffer;
        size_t got = std::fread(buffer, 1, want, in);
        if (got != want) {
            if (std::ferror(in))
                throw FileError(source.string(), "cannot read: " + ErrnoText());
            throw FileError(source.string(), "the file shrank while it was being packed");
        }
        Write(buffer, got);
        left -= got;
    }
}

void OutputFile::CopyFrom(const fs::path &source, uint64_t size)
{
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(source.string().c_str(), "rb"));
    if (!in)
        throw FileError(source.string(), "cannot open: " + ErrnoText());
    Copy(in.get(), source, size);
    if (std::fgetc(in.get()) != EOF)
        throw FileError(source.string(), "the file grew while it was being packed");
    // EOF also stands for a read error.
    if (std::ferror(in.get()))
        throw FileError(source.string(), "cannot read: " + ErrnoText());
}

void OutputFile::CopyRange(const fs::path &source, uint64_t offset, uint64_t size)
{
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(source.string().c_str(), "rb"));
    if (!in)
        throw FileError(source.string(), "cannot open: " + ErrnoText());
    if (fseeko(in.get(), static_cast<off_t>(offset), SEEK_SET) != 0)
        throw FileError(source.string(), "cannot seek: " + ErrnoText());
    Copy(in.get(), source, size);
}

void OutputFile::Patch(uint64_t offset, const void *data, size_t size)
{
    off_t end = ftello(file_);
    if (end < 0 || fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0 ||
        std::fwrite(data, 1, size, file_) != size || fseeko(file_, end, SEEK_SET) != 0)
        throw FileError(path_.string(), "cannot write: " + ErrnoText());
}

void OutputFile::Watch(std::function<void(const unsigned char *, size_t)> watcher)
{
    watcher_ = std::move(watcher);
}

void OutputFile::Commit()
{
    std::FILE *file = file_;
    file_ = nullptr;
    bool flushed = std::fflush(file) == 0;
    int flushErrno = errno;
    bool closed = std::fclose(file) == 0;
    std::error_code ec;
    if (!flushed || !closed) {
        errno = flushed ? errno : flushErrno;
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
