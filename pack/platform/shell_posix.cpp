// sh -c in a process group of its own, with standard error read through a pipe.
#include "platform/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "base/bounds.h"
#include "base/error.h"
#include "platform/posix_program.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

std::string ErrnoText() { return std::strerror(errno); }

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
};

// Whether the tool has the terminal, which the command's group is then given while it runs: so
// that a command can ask for a PIN there, and Ctrl-C reaches the command.
bool HasTerminal() { return isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp(); }

// Gives the terminal to group; from a group in the background, which SIGTTOU would stop unheld.
void GiveTerminal(pid_t group)
{
    StopSignalsHeld held({SIGTTOU});
    tcsetpgrp(STDIN_FILENO, group);
}

// sh -c command as the leader of a new process group, to which stopping signals are passed
// while it lives; given the terminal while it runs when the tool has it.
class ShellGroup {
public:
    ShellGroup(const std::string &command, int errorEnd);
    ~ShellGroup() { Release(); }
    ShellGroup(const ShellGroup &) = delete;
    ShellGroup &operator=(const ShellGroup &) = delete;

    pid_t Leader() const { return leader_; }
    bool HasTheTerminal() const { return terminal_; }
    // Stopping signals end the tool at once again; returns the one that came meanwhile, if any.
    int Release();

private:
    pid_t leader_;
    bool terminal_;
    bool released_ = false;
};

ShellGroup::ShellGroup(const std::string &command, int errorEnd) : terminal_(HasTerminal())
{
    // A starter that ignores SIGCHLD would have the child reaped unseen, its status lost.
    signal(SIGCHLD, SIG_DFL);
    AdoptOrphans();
    // No stop between the fork and the group's being known to the handler.
    StopSignalsHeld held;
    leader_ = fork();
    if (leader_ < 0)
        throw PackError("cannot start sh: " + ErrnoText());
    if (leader_ == 0) {
        setpgid(0, 0);
        if (terminal_)
            GiveTerminal(getpid());
        held.Restore();
        dup2(errorEnd, STDERR_FILENO);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    // Either side may come first; both make the same group.
    setpgid(leader_, leader_);
    if (terminal_)
        tcsetpgrp(STDIN_FILENO, leader_);
    PassStopsTo(leader_);
}

int ShellGroup::Release()
{
    if (released_)
        return 0;
    released_ = true;
    if (terminal_)
        GiveTerminal(getpgrp());
    PassStopsTo(0);
    return StopWhileCommand();
}

// Passes on what the command writes to standard error as it comes, and keeps its last line, until
// the command's side is closed, or a stop came and the time it is given has passed.
std::string PassErrors(int fd, Clock::time_point &stopDeadline)
{
    ErrorLines lines;
    char buffer[4096];
    for (;;) {
        int timeout = -1;
        if (StopWhileCommand()) {
            if (stopDeadline == Clock::time_point())
                stopDeadline = Clock::now() + std::chrono::seconds(kStoppedCommandSeconds);
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(stopDeadline - Clock::now());
            timeout = static_cast<int>(std::max<int64_t>(left.count(), 0));
        }
        pollfd readable{fd, POLLIN, 0};
        int ready = poll(&readable, 1, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        ssize_t ignored = write(STDERR_FILENO, buffer, static_cast<size_t>(got));
        (void)ignored; // what the command says is shown where it can be
        lines.Add(buffer, static_cast<size_t>(got));
    }
    return lines.Last();
}

// The status of sh once it ends; throws PackError when it cannot be learnt, which is no success.
int WaitForShell(pid_t child)
{
    int status = 0;
    for (;;) {
        if (waitpid(child, &status, 0) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (errno != EINTR)
            throw PackError("cannot learn how sh ended: " + ErrnoText());
        if (StopWhileCommand())
            return -1;
    }
}

// After a stop: waits for every process of the command's group to end, reaping those that come to
// the tool, for the time they are given, then kills what is left; bounded, as processes that no
// one reaps stay in the group.
void AwaitGroupGone(pid_t group, Clock::time_point deadline)
{
    bool killed = false;
    for (;;) {
        while (waitpid(-group, nullptr, WNOHANG) > 0) {
        }
        if (kill(-group, 0) != 0 && errno == ESRCH)
            return;
        if (Clock::now() >= deadline) {
            if (killed)
                return;
            kill(-group, SIGKILL);
            killed = true;
            deadline = Clock::now() + std::chrono::seconds(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

ShellResult RunShell(const std::string &command)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw PackError("cannot start sh: " + ErrnoText());
    Descriptor reader{pipeEnds[0]}, writer{pipeEnds[1]};
    // Only as standard error does the command get an end: one held elsewhere would keep the
    // pipe open after the command's standard error is closed.
    fcntl(reader.fd, F_SETFD, FD_CLOEXEC);
    fcntl(writer.fd, F_SETFD, FD_CLOEXEC);
    ShellGroup group(command, writer.fd);
    close(writer.fd);
    writer.fd = -1;
    Clock::time_point stopDeadline;
    ShellResult result;
    result.lastError = PassErrors(reader.fd, stopDeadline);
    if (!StopWhileCommand())
        result.status = WaitForShell(group.Leader());
    // What the command left running could change the file once it is checked.
    if (!StopWhileCommand() && kill(-group.Leader(), 0) == 0) {
        kill(-group.Leader(), SIGTERM);
        AwaitGroupGone(group.Leader(), Clock::now() + std::chrono::seconds(kStoppedCommandSeconds));
    }
    // Ctrl-C on the terminal the command had reached its group alone: the tool is stopped too.
    bool interrupted = group.HasTheTerminal() && result.status == 128 + SIGINT;
    int stop = group.Release();
    if (!stop && interrupted)
        stop = SIGINT;
    if (!stop)
        return result;
    if (stopDeadline == Clock::time_point())
        stopDeadline = Clock::now() + std::chrono::seconds(kStoppedCommandSeconds);
    AwaitGroupGone(group.Leader(), stopDeadline);
    EndByStop(stop);
}

// Within single quotes sh takes every byte as it is; a quote ends them, and is written as '\''.
std::optional<std::string> ShellWordProblem(const std::filesystem::path &) { return std::nullopt; }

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
