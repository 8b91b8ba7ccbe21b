// What differs between the hosts launcher-pack runs on: files, the tool's own path, the
// command line and the console. One implementation file per host family, chosen by CMake.
#ifndef PACK_PLATFORM_PLATFORM_H
#define PACK_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {

// What tells one state of a file from another: which file it is, its size, its last write and
// its last change, which no user can set back as touch -r sets the last write.
struct FileStamp {
    uint64_t volume = 0; // the device, or the volume's serial number
    uint64_t index = 0;  // the inode, or the file index (the low half of a 128-bit one)
    uint64_t size = 0;
    int64_t written = 0; // the last write, in the host's own unit
    int64_t changed = 0; // the last change of contents or attributes (ctime, ChangeTime), likewise
    uint64_t indexHigh = 0; // the high half of a 128-bit file index
    bool SameFile(const FileStamp &other) const
    {
        return volume == other.volume && index == other.index && indexHigh == other.indexHigh;
    }
    bool operator==(const FileStamp &other) const
    {
        return SameFile(other) && size == other.size && written == other.written && changed == other.changed;
    }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};

// The stamp of the file at path now; nothing when there is none.
std::optional<FileStamp> StampOf(const std::filesystem::path &path);

// An open file, closed when it goes; every failure throws PackError naming the file, or
// the file it is shown as.
class File {
public:
    // A regular file: any other kind (a FIFO, a device, a folder) is refused at once, without
    // waiting for a writer. On Windows no one may rename or remove it while it is open.
    static File OpenForReading(const std::filesystem::path &path);

    File(File &&other) noexcept
        : path_(std::move(other.path_)), shown_(std::move(other.shown_)), handle_(other.handle_)
    {
        other.handle_ = -1;
    }
    File &operator=(File &&) = delete;
    File(const File &) = delete;
    ~File() { Release(); }

    const std::filesystem::path &Path() const { return path_; }
    // The host's own handle: a descriptor or a HANDLE.
    intptr_t Handle() const { return handle_; }
    // The stamp of the open file; its identity only where StillNamed needs it (not on Windows).
    FileStamp Stamp() const;
    // Reads up to size bytes at offset; fewer only at the end of the file.
    size_t ReadAt(void *data, size_t size, uint64_t offset) const;
    void WriteAt(const void *data, size_t size, uint64_t offset);
    // Closes the file, reporting a write that failed late.
    void Close();

private:
    friend class PendingFile;
    File(std::filesystem::path path, std::filesystem::path shown, intptr_t handle)
        : path_(std::move(path)), shown_(std::move(shown)), handle_(handle)
    {
    }
    void Release() noexcept;

    std::filesystem::path path_;
    std::filesystem::path shown_;
    intptr_t handle_; // a descriptor or a HANDLE; -1 when closed
};

// Copies size bytes at from in in to to in out inside the kernel, where the host can; returns
// how many it copied, stopping early (0 where the host has no such copy) for the caller's
// own copy to go on or report the error.
uint64_t CopyInKernel(const File &in, uint64_t from, File &out, uint64_t to, uint64_t size);

// The granularity of the page cache, at which kernel copies are fast.
size_t PageSize();

// The first size bytes of file, mapped read-only; Unmap gives them back.
const unsigned char *MapForReading(const File &file, size_t size);
void Unmap(const unsigned char *address, size_t size);
// Calls read(context), which reads mapped bytes; returns false when the file shrank under the
// mapping meanwhile, instead of the crash that would be. read owns nothing to destroy.
bool ReadMapped(void (*read)(void *context), void *context);

// An output's file while it is written, put in place of its target only when complete, in one
// step, so that the target is never missing nor half-written, and an existing one is left as it
// is on failure. Nothing of it is left behind when the program fails, nor when SIGINT, SIGTERM or
// SIGHUP stops it (it then ends as the signal would have ended it), nor where the host allows
// when it dies: on Linux the file has no name until it is complete (O_TMPFILE), on Windows it is
// marked for deletion until then; elsewhere it has a hidden name beside the target meanwhile.
// One at a time: a stopping signal removes one file, so a second one while the first is open is
// refused (std::logic_error) before it creates anything.
class PendingFile {
public:
    // Errors name target.
    explicit PendingFile(const std::filesystem::path &target);
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    File &Output() { return *file_; }
    // Closes the file and puts it in place of target, replacing any file there. With finish,
    // the closed file is first given its hidden name and handed to finish, which may change it
    // or throw, leaving nothing; a process that dies meanwhile leaves the file, as named.
    void Commit(const std::function<void(const std::filesystem::path &named)> &finish = {});

private:
    void Discard() noexcept;

    // Held from the pending file's start to its end.
    struct OnlyOne {
        OnlyOne();
        ~OnlyOne();
        OnlyOne(const OnlyOne &) = delete;
        OnlyOne &operator=(const OnlyOne &) = delete;
    };

    OnlyOne only_; // first: claimed before anything is created, released after all is gone
    std::filesystem::path target_;
    std::filesystem::path name_; // the hidden name beside target; empty while it has none
    std::optional<File> file_;
    bool committed_ = false;
};

// An item of a folder, with the size of a regular file when the listing shows one: then nothing
// more is asked of it before it is opened (on Windows the listing tells, elsewhere one stat).
struct DirectoryItem {
    std::filesystem::path path;
    std::optional<uint64_t> regularSize; // none: another kind, a link, or not known from the listing
};

// The items of directory dir, in no order; through the host's own calls, which on Windows take
// paths past MAX_PATH where the C runtime's directory reading does not.
std::vector<DirectoryItem> DirectoryItems(const std::filesystem::path &dir);

// Whether path still names file, whose stamp is now: not renamed over nor removed since it was
// opened.
bool StillNamed(const File &file, const FileStamp &now);

// The running program's own file, to find what is installed beside it.
std::filesystem::path OwnPath();

// The program's arguments after its name, in UTF-8; call once, first thing in main.
std::vector<std::string> Arguments(int argc, char **argv);

// The host's own words for error, met on path: on Windows the system's message for its code,
// as Windows programs give it, elsewhere the C library's.
std::string ErrorText(const std::error_code &error, const std::filesystem::path &path);

// What makes arg no path on this host, if anything: on Windows a quote, which no name holds and
// which cmd leaves in an argument after a backslash ("dir\" arrives as dir").
std::optional<std::string> PathProblem(const std::string &arg);

// arg, a path given on the command line, as the host resolves it: on Windows a drive-relative
// path (C:name) against that drive's current folder; else as it is.
std::string HostPath(const std::string &arg);

// The operands with the wildcards * and ? expanded on Windows, where each program expands its
// own: the items a pattern matches, sorted by name; a pattern that matches nothing is an error
// naming it. Elsewhere the shell has expanded them: as they are.
std::vector<std::string> ExpandWildcards(const std::vector<std::string> &operands);

// Whether the host is Windows, whose users ask for help with /? and type one command a line.
bool IsWindowsHost();

// Standard output and error take UTF-8 and show it correctly on the host's console.
void UseUtf8Console();

enum class StandardStream { kOutput, kError };

// The columns of the terminal or console the stream shows on (its window's width, else
// COLUMNS), or none when it goes to a file or a pipe.
std::optional<size_t> TerminalColumns(StandardStream stream);
// Whether the stream shows on a terminal or console, and the width of its window if known:
// each host's own, for TerminalColumns.
bool IsTerminal(StandardStream stream);
std::optional<size_t> WindowColumns(StandardStream stream);

} // namespace platform

#endif
