// Shared by the Windows implementation files of the platform layer.
#ifndef PACK_PLATFORM_WINDOWS_PROGRAM_H
#define PACK_PLATFORM_WINDOWS_PROGRAM_H

namespace platform {

// Removes the pending file handed to a command, if one is, then ends the program as Ctrl-C
// ends a console program.
[[noreturn]] void EndByStop();

} // namespace platform

#endif
