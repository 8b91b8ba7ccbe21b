// Shared by the POSIX implementation files of the platform layer.
#ifndef PACK_PLATFORM_POSIX_PROGRAM_H
#define PACK_PLATFORM_POSIX_PROGRAM_H

namespace platform {

// argv[0] as Arguments saw it.
const char *ProgramName();

} // namespace platform

#endif
