// Shared by the POSIX implementation files of the platform layer.
#ifndef PACK_PLATFORM_POSIX_PROGRAM_H
#define PACK_PLATFORM_POSIX_PROGRAM_H

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <initializer_list>

namespace platform {

// argv[0] as Arguments saw it.
const char *ProgramName();

// A new file in folder with no name, for writing, where the host and the file system have
// such files; -1 otherwise.
int OpenUnnamed(const std::filesystem::path &folder);
// Gives the unnamed file open as fd the new name name; false with errno set when it cannot.
bool LinkUnnamed(int fd, const char *name);

// Makes the processes left without a parent among the program's descendants its children, where
// the host can (Linux), for it to wait for them; else nothing.
void AdoptOrphans();

// While a command runs in process group group (0: none), a stopping signal (SIGINT, SIGTERM,
// SIGHUP) is passed to that group instead of ending the program, and StopWhileCommand says which
// came, for the command's runner to end the program by it once the group is gone.
void PassStopsTo(pid_t group);
int StopWhileCommand();
// Removes the pending file's hidden name, then ends the program by signal, as a stop does.
[[noreturn]] void EndByStop(int signal);

// Holds the stopping signals back, and more besides, until Restore or the end of its scope: so
// that a signal never comes between two steps that belong together.
class StopSignalsHeld {
public:
    explicit StopSignalsHeld(std::initializer_list<int> more = {});
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld &) = delete;
    StopSignalsHeld &operator=(const StopSignalsHeld &) = delete;
    // The signals as they were held before, as a forked child gives them to the program it runs.
    void Restore();

private:
    sigset_t previous_;
};

} // namespace platform

#endif
