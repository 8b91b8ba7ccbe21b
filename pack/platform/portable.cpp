// The fallbacks for POSIX hosts other than Linux: no kernel copy, no unnamed files, no orphans
// adopted, and the own path found from argv[0] as a shell would have found it.
#include <cstdlib>
#include <sstream>
#include <string>

#include "base/error.h"
#include "platform/platform.h"
#include "platform/posix_program.h"

namespace fs = std::filesystem;

namespace platform {

uint64_t CopyInKernel(const File &, uint64_t, File &, uint64_t, uint64_t) { return 0; }

int OpenUnnamed(const fs::path &) { return -1; }

bool LinkUnnamed(int, const char *) { return false; }

void AdoptOrphans() {}

fs::path OwnPath()
{
    std::string name = ProgramName();
    if (name.find('/') != std::string::npos)
        return fs::canonical(name);
    const char *path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec))
            return fs::canonical(candidate);
    }
    throw PackError("cannot find the program's own file (" + name + ") on PATH; give --stub STUB");
}

} // namespace platform
