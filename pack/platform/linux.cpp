// The Linux fast paths: the kernel's own record of the executable, copy_file_range, files
// without a name until they are complete, and orphans adopted.
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/platform.h"
#include "platform/posix_program.h"

namespace platform {

namespace {

// Large pieces, yet each one quick to interrupt.
constexpr uint64_t kKernelChunk = 1 << 30;

int Descriptor(const File &file) { return static_cast<int>(file.Handle()); }

} // namespace

uint64_t CopyInKernel(const File &in, uint64_t from, File &out, uint64_t to, uint64_t size)
{
    uint64_t done = 0;
    while (done < size) {
        size_t want = static_cast<size_t>(std::min(size - done, kKernelChunk));
        off_t inOffset = static_cast<off_t>(from + done), outOffset = static_cast<off_t>(to + done);
        ssize_t got = copy_file_range(Descriptor(in), &inOffset, Descriptor(out), &outOffset, want, 0);
        if (got <= 0)
            break;
        done += static_cast<uint64_t>(got);
    }
    return done;
}

int OpenUnnamed(const std::filesystem::path &folder)
{
    // Mode 0666 before the umask, as a named file gets.
    return open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

bool LinkUnnamed(int fd, const char *name)
{
    // Through /proc: linking the descriptor itself (AT_EMPTY_PATH) needs a capability.
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0;
}

void AdoptOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

std::filesystem::path OwnPath() { return std::filesystem::read_symlink("/proc/self/exe"); }

} // namespace platform
