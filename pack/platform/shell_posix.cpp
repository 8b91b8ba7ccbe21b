// sh -c, with standard error read through a pipe.
#include "platform/shell.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/error.h"

namespace platform {

ShellResult RunShell(const std::string &command)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw PackError(std::string("cannot start sh: ") + std::strerror(errno));
    pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        throw PackError(std::string("cannot start sh: ") + std::strerror(errno));
    }
    if (child == 0) {
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        // Reached only when execl fails; _exit leaves alone the stdio buffers copied from the
        // parent, which exit would flush a second time.
        _exit(127);
    }
    // While the parent held this end open, read would never report the end of the pipe.
    close(pipeEnds[1]);
    ShellResult result;
    ErrorLines lines;
    char buffer[4096];
    for (;;) {
        ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        ssize_t ignored = write(STDERR_FILENO, buffer, static_cast<size_t>(got));
        (void)ignored; // what the command says is shown where it can be
        lines.Add(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    result.lastError = lines.Last();
    int status = 0;
    // Waits only once the pipe is drained: a child blocked on a full pipe would never exit.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A shell killed by SIGKILL (9) gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string ShellWord(const std::filesystem::path &path)
{
    std::string word = "'";
    // No quote can stand within single quotes, so each one closes them, adds an escaped quote and
    // reopens them: it's becomes 'it'\''s'.
    for (char c : path.string())
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

} // namespace platform
