// Shared by the POSIX implementation files of the platform layer.
#ifndef PACK_PLATFORM_POSIX_PROGRAM_H
#define PACK_PLATFORM_POSIX_PROGRAM_H

#include <filesystem>

namespace platform {

// argv[0] as Arguments saw it.
const char *ProgramName();

// A new file in folder with no name, for writing, where the host and the file system have
// such files; -1 otherwise.
int OpenUnnamed(const std::filesystem::path &folder);
// Gives the unnamed file open as fd the new name name; false with errno set when it cannot.
bool LinkUnnamed(int fd, const char *name);

} // namespace platform

#endif
