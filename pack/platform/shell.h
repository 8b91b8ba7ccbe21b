// Commands run through the host's shell, as a publisher writes them for it: sh -c on POSIX
// hosts, cmd /c on Windows.
#ifndef PACK_PLATFORM_SHELL_H
#define PACK_PLATFORM_SHELL_H

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

struct ShellResult {
    int status = 0;          // the exit status; for a POSIX signal, 128 and its number
    std::string lastError;   // the last line the command wrote to standard error
};

// Runs command to its end with the tool's standard input and output; what it writes to
// standard error is passed on as it comes, its last line kept. Throws PackError when the
// shell cannot be started.
ShellResult RunShell(const std::string &command);

// path as one word of that shell; throws PackError for a path it cannot quote.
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
