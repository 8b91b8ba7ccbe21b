// Files, mapping and the command line on every POSIX host; linux.cpp and portable.cpp add
// what differs between them.
#include "platform/platform.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error.h"
#include "base/file_kind.h"
#include "platform/posix_program.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

std::string ErrnoText() { return std::strerror(errno); }

const char *programName = "";

} // namespace

const char *ProgramName() { return programName; }

File File::OpenForReading(const fs::path &path)
{
    // O_NONBLOCK: a FIFO opens at once, to be refused; reads of a regular file ignore it.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw FileError(path, "cannot open: " + ErrnoText());
    File file(path, path, fd);
    struct stat status;
    if (fstat(fd, &status) != 0)
        throw FileError(path, "cannot open: " + ErrnoText());
    if (!S_ISREG(status.st_mode))
        throw FileError(path, NotRegularFile(fs::status(path)));
    return file;
}

std::optional<File> File::CreateNew(const fs::path &path, const fs::path &shownAs)
{
    // O_EXCL: never open a file that is already there.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST)
        return std::nullopt;
    if (fd < 0)
        throw FileError(shownAs, "cannot create " + ShownPath(path) + ": " + ErrnoText());
    return File(path, shownAs, fd);
}

File::File(File &&other) noexcept
    : path_(std::move(other.path_)), shown_(std::move(other.shown_)), handle_(other.handle_) { other.handle_ = -1; }

File::~File() { Release(); }

void File::Release() noexcept
{
    if (handle_ >= 0)
        close(static_cast<int>(handle_));
    handle_ = -1;
}

size_t File::ReadAt(void *data, size_t size, uint64_t offset) const
{
    auto bytes = static_cast<unsigned char *>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t got = pread(static_cast<int>(handle_), bytes + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw FileError(shown_, "cannot read: " + ErrnoText());
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

void File::WriteAt(const void *data, size_t size, uint64_t offset)
{
    auto bytes = static_cast<const unsigned char *>(data);
    while (size > 0) {
        ssize_t done = pwrite(static_cast<int>(handle_), bytes, size, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            throw FileError(shown_, "cannot write: " + ErrnoText());
        bytes += done;
        offset += static_cast<uint64_t>(done);
        size -= static_cast<size_t>(done);
    }
}

void File::Close()
{
    int fd = static_cast<int>(handle_);
    handle_ = -1;
    if (fd >= 0 && close(fd) != 0)
        throw FileError(shown_, "cannot write: " + ErrnoText());
}

size_t PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

const unsigned char *MapForReading(const File &file, size_t size)
{
    void *address = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, static_cast<int>(file.Handle()), 0);
    if (address == MAP_FAILED)
        throw FileError(file.Path(), "cannot map: " + ErrnoText());
    return static_cast<const unsigned char *>(address);
}

void Unmap(const unsigned char *address, size_t size)
{
    munmap(const_cast<unsigned char *>(address), size);
}

namespace {

thread_local sigjmp_buf *mappedRead = nullptr;

// A read of a page past the file's end raises SIGBUS.
void OnBusError(int)
{
    if (mappedRead)
        siglongjmp(*mappedRead, 1);
    std::abort(); // not a read of ours
}

} // namespace

bool ReadMapped(void (*read)(void *context), void *context)
{
    struct sigaction action = {}, previous = {};
    action.sa_handler = OnBusError;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previous);
    sigjmp_buf jump;
    volatile bool done = false;
    if (sigsetjmp(jump, 1) == 0) {
        mappedRead = &jump;
        read(context);
        done = true;
    }
    mappedRead = nullptr;
    sigaction(SIGBUS, &previous, nullptr);
    return done;
}

void MoveIntoPlace(const fs::path &temp, const fs::path &target)
{
    // rename(2) replaces target atomically.
    if (std::rename(temp.c_str(), target.c_str()) != 0)
        throw FileError(target, "cannot rename into place: " + ErrnoText());
}

std::vector<fs::path> DirectoryItems(const fs::path &dir)
{
    std::error_code ec;
    std::vector<fs::path> items;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        items.push_back(it->path());
    if (ec)
        throw FileError(dir, "cannot list: " + ec.message());
    return items;
}

std::vector<std::string> Arguments(int argc, char **argv)
{
    if (argc > 0)
        programName = argv[0];
    return std::vector<std::string>(argv + (argc > 0), argv + argc);
}

bool IsWindowsHost() { return false; }

// POSIX terminals take the bytes as they are: UTF-8 in a UTF-8 locale.
void UseUtf8Console() {}

} // namespace platform
