// Files, mapping and the command line on every POSIX host; linux.cpp and portable.cpp add
// what differs between them.
#include "platform/platform.h"

#include <fcntl.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error.h"
#include "base/file_kind.h"
#include "platform/hidden_name.h"
#include "platform/posix_program.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

std::string ErrnoText() { return std::strerror(errno); }

int64_t Nanoseconds(const struct timespec &time) { return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec; }

FileStamp StampOf(const struct stat &status)
{
    return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
            static_cast<uint64_t>(status.st_size), Nanoseconds(status.st_mtim), Nanoseconds(status.st_ctim)};
}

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

void File::Release() noexcept
{
    if (handle_ >= 0)
        close(static_cast<int>(handle_));
    handle_ = -1;
}

FileStamp File::Stamp() const
{
    struct stat status;
    if (fstat(static_cast<int>(handle_), &status) != 0)
        throw FileError(shown_, "cannot read: " + ErrnoText());
    return StampOf(status);
}

std::optional<FileStamp> StampOf(const fs::path &path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return StampOf(status);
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

namespace {

// The hidden name of the output being written, which a stopping signal removes.
std::atomic<const char *> removedOnStop{nullptr};
// The process group of the command running, to which a stopping signal is passed; 0 while none.
std::atomic<pid_t> commandGroup{0};
// The stopping signal that came while the command ran; 0 while none.
std::atomic<int> stopWhileCommand{0};

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// While a command runs, the signal is passed to it, and the command's runner ends the program
// once the command is gone; else the program ends at once.
void OnStop(int signal)
{
    if (pid_t group = commandGroup.load()) {
        stopWhileCommand = signal;
        kill(-group, signal);
        return;
    }
    EndByStop(signal);
}

// Once: a signal that the program's starter ignores (nohup) stays ignored.
void HandleStopSignals()
{
    static const bool handled = [] {
        for (int signal : kStopSignals) {
            struct sigaction action = {}, previous = {};
            action.sa_handler = OnStop;
            action.sa_flags = SA_NODEFER;
            sigemptyset(&action.sa_mask);
            if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
                sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    (void)handled;
}

} // namespace

void EndByStop(int signal)
{
    if (const char *name = removedOnStop.load())
        unlink(name);
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal); // not reached: the signal's default action ends the program
}

void PassStopsTo(pid_t group)
{
    if (group)
        stopWhileCommand = 0; // a new command; else the stop that came is kept to be asked for
    commandGroup = group;
}

int StopWhileCommand() { return stopWhileCommand.load(); }

StopSignalsHeld::StopSignalsHeld(std::initializer_list<int> more)
{
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kStopSignals)
        sigaddset(&held, signal);
    for (int signal : more)
        sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

StopSignalsHeld::~StopSignalsHeld() { Restore(); }

void StopSignalsHeld::Restore() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

PendingFile::PendingFile(const fs::path &target) : target_(target)
{
    HandleStopSignals();
    fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    int fd = OpenUnnamed(folder);
    for (int attempt = 0; fd < 0 && attempt < kHiddenNameAttempts; attempt++) {
        fs::path name = HiddenName(target);
        StopSignalsHeld held;
        // O_EXCL: never open a file that is already there.
        fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            throw FileError(target, "cannot create " + PathInMessage(name) + ": " + ErrnoText());
        if (fd >= 0) {
            name_ = name;
            removedOnStop = name_.c_str();
        }
    }
    if (fd < 0)
        throw FileError(target, "cannot create a temporary file beside it");
    file_.emplace(File(name_.empty() ? folder : name_, target, fd));
}

PendingFile::~PendingFile()
{
    if (!committed_)
        Discard();
}

void PendingFile::Discard() noexcept
{
    file_.reset();
    StopSignalsHeld held;
    if (!name_.empty())
        unlink(name_.c_str());
    removedOnStop = nullptr;
}

void PendingFile::Commit(const std::function<void(const fs::path &named)> &finish)
{
    // An unnamed file gets a hidden name first: link(2) cannot replace a file, rename(2) can.
    for (int attempt = 0; name_.empty(); attempt++) {
        if (attempt == kHiddenNameAttempts)
            throw FileError(target_, "cannot create a temporary file beside it");
        fs::path name = HiddenName(target_);
        StopSignalsHeld held;
        if (LinkUnnamed(static_cast<int>(file_->Handle()), name.c_str())) {
            name_ = name;
            removedOnStop = name_.c_str();
        } else if (errno != EEXIST) {
            throw FileError(target_, "cannot link " + PathInMessage(name) + ": " + ErrnoText());
        }
    }
    file_->Close();
    if (finish)
        finish(name_); // a stopping signal still removes it meanwhile
    StopSignalsHeld held;
    // rename(2) replaces target atomically.
    if (std::rename(name_.c_str(), target_.c_str()) != 0)
        throw FileError(target_, "cannot rename into place: " + ErrnoText());
    removedOnStop = nullptr;
    committed_ = true;
}

std::vector<DirectoryItem> DirectoryItems(const fs::path &dir)
{
    std::error_code ec;
    std::vector<DirectoryItem> items;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        items.push_back({it->path(), std::nullopt});
        // The listing's type, without a call for a regular file (a link's target is asked),
        // then one stat for the size.
        std::error_code unknown;
        if (!it->is_regular_file(unknown))
            continue;
        uint64_t size = it->file_size(unknown);
        if (!unknown)
            items.back().regularSize = size;
    }
    if (ec)
        throw FileError(dir, "cannot list: " + ec.message());
    return items;
}

bool StillNamed(const File &file, const FileStamp &now)
{
    std::optional<FileStamp> named = StampOf(file.Path());
    return named && named->SameFile(now);
}

std::vector<std::string> Arguments(int argc, char **argv)
{
    if (argc > 0)
        programName = argv[0];
    return std::vector<std::string>(argv + (argc > 0), argv + argc);
}

std::string ErrorText(const std::error_code &error, const fs::path &) { return error.message(); }

std::optional<std::string> PathProblem(const std::string &) { return std::nullopt; }

std::string HostPath(const std::string &arg) { return arg; }

std::vector<std::string> ExpandWildcards(const std::vector<std::string> &operands) { return operands; }

bool IsWindowsHost() { return false; }

// POSIX terminals take the bytes as they are: UTF-8 in a UTF-8 locale.
void UseUtf8Console() {}

namespace {

int Descriptor(StandardStream stream) { return stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO; }

} // namespace

bool IsTerminal(StandardStream stream) { return isatty(Descriptor(stream)) == 1; }

std::optional<size_t> WindowColumns(StandardStream stream)
{
    winsize size{};
    if (ioctl(Descriptor(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return std::nullopt;
}

} // namespace platform
