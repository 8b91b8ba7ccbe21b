// Runs of programs, for the tests that run the built tool and other tools: POSIX only.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pack_tool.h"

namespace packtest {

RunResult RunProgram(const std::vector<std::string> &argv)
{
    // Output goes to files, never to pipes that a full buffer could block.
    ScratchDir dir;
    fs::path out = dir / "stdout", err = dir / "stderr";
    pid_t pid = fork();
    if (pid == 0) {
        int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(outFd, 1);
        dup2(errFd, 2);
        std::vector<char *> args;
        for (const auto &arg : argv)
            args.push_back(const_cast<char *>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(out), ReadBytes(err)};
}

RunResult RunPack(const std::vector<std::string> &args)
{
    std::vector<std::string> argv{BuildFile("launcher-pack").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv);
}

} // namespace packtest
