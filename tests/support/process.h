// The one way tests run other programs: the built tool, icoutils, windres, Wine.
#ifndef TESTS_PROCESS_H
#define TESTS_PROCESS_H

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace packtest {

struct ProcessOptions {
    // Where standard output and error go; /dev/null when empty. Never a pipe: a wineserver
    // inherits them and would hold a reader open for seconds.
    std::filesystem::path out, err;
    std::vector<std::string> environment; // NAME=value, over the caller's
    int timeoutSeconds = 0;               // 0: no limit
    uint64_t addressSpace = 0;            // bytes the program may map (RLIMIT_AS); 0: no limit
};

// A program (searched on PATH) started in a process group of its own; the group is killed
// when the handle is dropped unwaited or the timeout passes.
class Process {
public:
    Process(const std::vector<std::string> &argv, const ProcessOptions &options = {});
    ~Process();
    Process(Process &&other) noexcept;
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;
    // The exit status; 128 + N for signal N, -1 after the timeout.
    int Wait();
    // Whether the program still runs; once it has ended, Wait gives its status at once.
    bool Running();
    pid_t Pid() const { return pid_; }
    // Sends signal to the program itself.
    void Signal(int signal);

private:
    pid_t pid_;
    int timeoutSeconds_;
    int endStatus_ = -1; // the wait status, once Running has seen the end
};

struct RunResult {
    int status; // as Process::Wait gives it
    std::string out;
    std::string err;
};

// Runs a program to its end, in at most addressSpace bytes (0: no limit), and collects what it
// wrote.
RunResult RunProgram(const std::vector<std::string> &argv, uint64_t addressSpace = 0);
// Runs the built launcher-pack with these arguments.
RunResult RunPack(const std::vector<std::string> &args, uint64_t addressSpace = 0);

} // namespace packtest

#endif
