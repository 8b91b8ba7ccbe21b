#include "process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "pack_tool.h"

namespace packtest {

namespace {

int OpenOutput(const std::filesystem::path &path)
{
    return path.empty() ? open("/dev/null", O_WRONLY) : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

// Exit status 3 gives 3; death by SIGKILL, signal 9, gives 137.
int Status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

} // namespace

Process::Process(const std::vector<std::string> &argv, const ProcessOptions &options)
    : timeoutSeconds_(options.timeoutSeconds)
{
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(open("/dev/null", O_RDONLY), 0);
        dup2(OpenOutput(options.out), 1);
        dup2(OpenOutput(options.err), 2);
        // The child leads its own group, so kill(-pid_) also reaches the processes it starts that
        // stay in the group.
        setpgid(0, 0);
        if (options.addressSpace) {
            struct rlimit limit = {options.addressSpace, options.addressSpace};
            setrlimit(RLIMIT_AS, &limit);
        }
        // putenv keeps the pointer it is given, so the strings sit in a writable copy that lasts
        // until exec.
        std::vector<std::string> environment = options.environment;
        for (auto &entry : environment)
            putenv(entry.data());
        std::vector<char *> args;
        for (const auto &arg : argv)
            args.push_back(const_cast<char *>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when exec fails. _exit skips the exit handlers and stream buffers inherited
        // from the test process.
        _exit(127);
    }
}

Process::Process(Process &&other) noexcept
    : pid_(other.pid_), timeoutSeconds_(other.timeoutSeconds_), endStatus_(other.endStatus_)
{
    other.pid_ = 0;
}

Process::~Process()
{
    if (pid_ > 0) {
        kill(-pid_, SIGKILL);
        if (endStatus_ < 0)
            waitpid(pid_, nullptr, 0);
    }
}

int Process::Wait()
{
    int status = endStatus_;
    if (status >= 0) {
        pid_ = 0;
        return Status(status);
    }
    if (timeoutSeconds_ == 0) {
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return Status(status);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds_);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = 0;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = 0;
    return Status(status);
}

bool Process::Running()
{
    int status = 0;
    if (endStatus_ < 0 && waitpid(pid_, &status, WNOHANG) == pid_)
        endStatus_ = status;
    return endStatus_ < 0;
}

// Call it before Wait: with pid_ at 0, kill would signal the caller's own group.
void Process::Signal(int signal) { kill(pid_, signal); }

RunResult RunProgram(const std::vector<std::string> &argv, uint64_t addressSpace)
{
    ScratchDir dir;
    ProcessOptions options;
    options.addressSpace = addressSpace;
    options.out = dir / "stdout";
    options.err = dir / "stderr";
    int status = Process(argv, options).Wait();
    // Both files are read before the destructor of dir removes them.
    return {status, ReadBytes(options.out), ReadBytes(options.err)};
}

RunResult RunPack(const std::vector<std::string> &args, uint64_t addressSpace)
{
    std::vector<std::string> argv{BuildFile("launcher-pack").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, addressSpace);
}

} // namespace packtest
