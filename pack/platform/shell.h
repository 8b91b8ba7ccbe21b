// Commands run through the host's shell, as a publisher writes them for it: sh -c on POSIX
// hosts, cmd /c on Windows.
#ifndef PACK_PLATFORM_SHELL_H
#define PACK_PLATFORM_SHELL_H

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

struct ShellResult {
    int status = 0;          // the exit status; for a POSIX signal, 128 and its number
    std::string lastError;   // the last line the command wrote to standard error
};

// Runs command to its end with the tool's standard input and output; what it writes to
// standard error is passed on as it comes, its last line kept. The command and what it starts
// run as one group (a process group; on Windows a job object), which ends with the command:
// what it leaves running is stopped then, as it could change the file later. A stop meanwhile
// (SIGINT, SIGTERM, SIGHUP, passed to the group; on Windows Ctrl-C, Ctrl-Break or the
// console's closing, which the console gives the command too) gives the group
// kStoppedCommandSeconds to end before it is killed; then the tool ends as the stop ends a
// program, its pending file removed. Throws PackError when the shell cannot be started, or how
// it ended cannot be learnt.
ShellResult RunShell(const std::string &command);

// What keeps that shell from quoting path as one word ("cannot be quoted for cmd.exe, ..."), if
// anything.
std::optional<std::string> ShellWordProblem(const std::filesystem::path &path);
// path as one word of that shell; throws PackError naming path for a path it cannot quote.
std::string ShellWord(const std::filesystem::path &path);

// The last line of what a command writes to standard error, given as it comes.
class ErrorLines {
public:
    void Add(const char *data, size_t size);
    std::string Last() const;

private:
    std::string last_, line_;
};

} // namespace platform

#endif
