// What differs between the hosts launcher-pack runs on: files, the tool's own path, the
// command line and the console. One implementation file per host family, chosen by CMake.
#ifndef PACK_PLATFORM_PLATFORM_H
#define PACK_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// An open file, closed when it goes; every failure throws PackError naming the file, or
// the file it is shown as.
class File {
public:
    // A regular file: any other kind (a FIFO, a device, a folder) is refused at once, without
    // waiting for a writer.
    static File OpenForReading(const std::filesystem::path &path);
    // A new file for writing, or nothing when one of that name is already there; errors
    // name shownAs, the file the user asked for.
    static std::optional<File> CreateNew(const std::filesystem::path &path, const std::filesystem::path &shownAs);

    File(File &&other) noexcept;
    File &operator=(File &&) = delete;
    File(const File &) = delete;
    ~File();

    const std::filesystem::path &Path() const { return path_; }
    // The host's own handle: a descriptor or a HANDLE.
    intptr_t Handle() const { return handle_; }
    // Reads up to size bytes at offset; fewer only at the end of the file.
    size_t ReadAt(void *data, size_t size, uint64_t offset) const;
    void WriteAt(const void *data, size_t size, uint64_t offset);
    // Closes the file, reporting a write that failed late.
    void Close();

private:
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

// Moves the finished file temp onto target, replacing any file there in one step, so that
// target is never missing nor half-written.
void MoveIntoPlace(const std::filesystem::path &temp, const std::filesystem::path &target);

// The paths of the items of directory dir, in no order; through the host's own calls, which on
// Windows take paths past MAX_PATH where the C runtime's directory reading does not.
std::vector<std::filesystem::path> DirectoryItems(const std::filesystem::path &dir);

// The running program's own file, to find what is installed beside it.
std::filesystem::path OwnPath();

// The program's arguments after its name, in UTF-8; call once, first thing in main.
std::vector<std::string> Arguments(int argc, char **argv);

// Whether the host is Windows, whose users ask for help with /? and type one command a line.
bool IsWindowsHost();

// Standard output and error take UTF-8 and show it correctly on the host's console.
void UseUtf8Console();

} // namespace platform

#endif
