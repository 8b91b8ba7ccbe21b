// Preloaded into launcher-pack (LD_PRELOAD) to change one file at the moment the tool first
// reads it, which no second process can hit without racing. READ_HOOK_FILE names the file;
// READ_HOOK_ACTION says what happens at its first read (pread or copy_file_range) at or past the
// offset READ_HOOK_FROM (0 when not set):
//   shrink   it is cut to 4096 bytes, before the read;
//   rewrite  4 bytes at its start and 4 at its end are written over, after the read;
//   rewrite-keep-times  the same, then its times set back as they were (touch -r);
//   replace  another file of the same size is renamed over it, after the read;
//   block    a byte is written to the FIFO READ_HOOK_READY, and the read never comes back.
// READ_HOOK_NO_TMPFILE set: opening an unnamed file fails, as on a file system without them.
// READ_HOOK_WAITPID_ERROR set: waitpid reaps the child, then fails with ECHILD, its status lost.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool done = false;

const char *Env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

bool IsTheFile(int fd, off_t offset)
{
    struct stat open, named;
    return !done && *Env("READ_HOOK_FILE") && offset >= std::atoll(Env("READ_HOOK_FROM")) && fstat(fd, &open) == 0 && stat(Env("READ_HOOK_FILE"), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void WriteAt(const char *path, const char *bytes, size_t size, off_t offset)
{
    int fd = ::open(path, O_WRONLY);
    if (fd < 0 || pwrite(fd, bytes, size, offset) != static_cast<ssize_t>(size) || close(fd) != 0)
        std::abort();
}

void Before()
{
    const char *path = Env("READ_HOOK_FILE"), *action = Env("READ_HOOK_ACTION");
    if (std::strcmp(action, "shrink") == 0 && truncate(path, 4096) != 0)
        std::abort();
    if (std::strcmp(action, "block") == 0) {
        int ready = ::open(Env("READ_HOOK_READY"), O_WRONLY);
        if (ready < 0 || write(ready, "r", 1) != 1)
            std::abort();
        for (;;)
            pause();
    }
}

void After()
{
    const char *path = Env("READ_HOOK_FILE"), *action = Env("READ_HOOK_ACTION");
    struct stat status;
    if (stat(path, &status) != 0)
        std::abort();
    if (std::strncmp(action, "rewrite", 7) == 0) {
        WriteAt(path, "torn", 4, 0);
        WriteAt(path, "torn", 4, status.st_size - 4);
    }
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (std::strcmp(action, "rewrite-keep-times") == 0 && utimensat(AT_FDCWD, path, times, 0) != 0)
        std::abort();
    if (std::strcmp(action, "replace") == 0) {
        std::string other = std::string(path) + ".other";
        int fd = ::open(other.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || ftruncate(fd, status.st_size) != 0 || close(fd) != 0 || rename(other.c_str(), path) != 0)
            std::abort();
    }
}

template <class Function> Function Next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Runs read, with the action around it when it is the read of the file the action waits for.
template <class Read> ssize_t Hooked(int fd, off_t offset, Read read)
{
    if (!IsTheFile(fd, offset))
        return read();
    done = true;
    Before();
    ssize_t got = read();
    int saved = errno;
    After();
    errno = saved;
    return got;
}

int Open(const char *name, const char *path, int flags, va_list rest)
{
    mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(rest, mode_t) : 0;
    if ((flags & O_TMPFILE) == O_TMPFILE && *Env("READ_HOOK_NO_TMPFILE")) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return Next<int (*)(const char *, int, ...)>(name)(path, flags, mode);
}

} // namespace

extern "C" {

ssize_t pread(int fd, void *data, size_t size, off_t offset)
{
    static auto next = Next<ssize_t (*)(int, void *, size_t, off_t)>("pread");
    return Hooked(fd, offset, [&] { return next(fd, data, size, offset); });
}

ssize_t pread64(int fd, void *data, size_t size, off_t offset)
{
    static auto next = Next<ssize_t (*)(int, void *, size_t, off_t)>("pread64");
    return Hooked(fd, offset, [&] { return next(fd, data, size, offset); });
}

ssize_t copy_file_range(int in, off_t *inOffset, int out, off_t *outOffset, size_t size, unsigned flags)
{
    static auto next = Next<ssize_t (*)(int, off_t *, int, off_t *, size_t, unsigned)>("copy_file_range");
    return Hooked(in, inOffset ? *inOffset : lseek(in, 0, SEEK_CUR), [&] { return next(in, inOffset, out, outOffset, size, flags); });
}

int open(const char *path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    int fd = Open("open", path, flags, rest);
    va_end(rest);
    return fd;
}

int open64(const char *path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    int fd = Open("open64", path, flags, rest);
    va_end(rest);
    return fd;
}

pid_t waitpid(pid_t pid, int *status, int options)
{
    static auto next = Next<pid_t (*)(pid_t, int *, int)>("waitpid");
    pid_t got = next(pid, status, options);
    if (got > 0 && *Env("READ_HOOK_WAITPID_ERROR")) {
        errno = ECHILD;
        return -1;
    }
    return got;
}

} // extern "C"
