// Runs launcher-pack on each crafted input of the tests (tests/support/crafted_inputs.h) and
// prints, as a Markdown table, how each ended, its peak resident size and its time, against the
// goal of 64 MiB and 1 s. The goal is the table's verdict; only an exit status other than the
// expected one fails the run, as times depend on the machine's load.
// Usage: bench_crafted_inputs LAUNCHER_PACK STUB SETUP WORK_DIR
#include "crafted_inputs.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Measure {
    int status;
    double peakMib;
    double ms;
};

Measure Run(const std::string &tool, const std::vector<std::string> &args)
{
    std::vector<char *> argv{const_cast<char *>(tool.c_str())};
    for (const auto &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    wait4(pid, &status, 0, &usage);
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss / 1024.0,
            took.count()};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s LAUNCHER_PACK STUB SETUP WORK_DIR\n", argv[0]);
        return 2;
    }
    std::filesystem::create_directories(argv[4]);
    int wrong = 0;
    std::printf("| crafted input | command | exit (expected) | peak resident | time | within 64 MiB and 1 s |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const auto &c : crafted::Cases(argv[4], argv[2], argv[3])) {
        Measure m = Run(argv[1], c.args);
        bool within = m.peakMib <= 64 && m.ms <= 1000 && m.status == c.status;
        wrong += m.status != c.status;
        std::printf("| %s | %s | %d (%d) | %.1f MiB | %.0f ms | %s |\n", c.what.c_str(), c.args[0].c_str(), m.status,
                    c.status, m.peakMib, m.ms, within ? "yes" : "**no**");
    }
    return wrong ? 1 : 0;
}
