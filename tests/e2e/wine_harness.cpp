#include "wine_harness.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

static fs::path Prefix()
{
    const char *prefix = std::getenv("WINEPREFIX");
    if (!prefix)
        throw std::runtime_error("WINEPREFIX is not set; run the tests through ctest");
    return prefix;
}

fs::path UnixPath(const std::string &windowsPath)
{
    std::string rest = windowsPath.substr(3); // after "C:\"
    for (char &c : rest)
        if (c == '\\')
            c = '/';
    return Prefix() / "drive_c" / rest;
}

void SetWindowsTemp(const std::string &windowsPath)
{
    for (const char *name : {"TEMP", "TMP"}) {
        int status = RunWine({"reg", "add", "HKCU\\Environment", "/v", name, "/t", "REG_SZ", "/d",
                              windowsPath, "/f"});
        if (status != 0)
            throw std::runtime_error("wine reg add failed");
    }
}

WineProcess::WineProcess(const std::vector<std::string> &args, const WineOptions &options)
    : timeoutSeconds_(options.timeoutSeconds)
{
    std::string debug = "WINEDEBUG=" + options.debug;
    std::string log = options.log.empty() ? "/dev/null" : options.log.string();
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Never a pipe: the wineserver inherits these and would hold a reader for seconds.
        int devNull = open("/dev/null", O_RDWR);
        int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(err, 2);
        setpgid(0, 0);
        putenv(debug.data());
        std::vector<char *> argv;
        std::string wine = "wine";
        argv.push_back(wine.data());
        for (const auto &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execvp("wine", argv.data());
        _exit(127);
    }
}

WineProcess::WineProcess(WineProcess &&other) noexcept
    : pid_(other.pid_), timeoutSeconds_(other.timeoutSeconds_)
{
    other.pid_ = 0;
}

WineProcess::~WineProcess()
{
    if (pid_ > 0) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

int WineProcess::Wait()
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds_);
    int status = 0;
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
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunWine(const std::vector<std::string> &args, const WineOptions &options)
{
    return WineProcess(args, options).Wait();
}

fs::path BuildLauncher(const std::string &table, const std::string &name)
{
    fs::path dir = BuildFile("e2e-launchers");
    fs::create_directories(dir);
    fs::path tableFile = dir / (name + ".table");
    fs::path exe = dir / (name + ".exe");
    WriteBytes(tableFile, table);
    std::string command = "'" + BuildFile("win/link-launcher.sh").string() + "' '" +
                          tableFile.string() + "' '" + exe.string() + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("cannot link " + exe.string());
    return exe;
}

TestEntry SetupEntry() { return {"setup.exe", ReadBytes(BuildFile("demo/setup.exe"))}; }

TestEntry OptionsEntry(const std::string &options) { return {"setup-options.txt", options}; }

std::vector<SetupRun> ReadSetupRecord(const fs::path &dir)
{
    std::vector<SetupRun> runs;
    std::istringstream lines(ReadBytes(dir / "setup-record.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "start") {
            runs.emplace_back();
            continue;
        }
        auto equals = line.find('=');
        if (!runs.empty() && equals != std::string::npos)
            runs.back().emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return runs;
}

std::vector<RelayCall> ReadRelayCalls(const fs::path &log)
{
    // "516.836:0024:Call user32.LoadCursorA(00000000,00007f00) ret=00402837": a return
    // address in the image at 0x400000 is a call from the program's own code, not from
    // inside the platform's libraries.
    static const std::regex callLine(
        R"(^\s*(\d+\.\d+):([0-9a-f]+):Call ([\w.]+)\((.*)\) ret=(00[4-9a-f][0-9a-f]{5})$)");
    std::vector<RelayCall> calls;
    std::string thread;
    std::istringstream lines(ReadBytes(log));
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (!std::regex_match(line, m, callLine))
            continue;
        if (thread.empty())
            thread = m[2];
        if (!thread.empty() && m[2] == thread)
            calls.push_back({std::stod(m[1]), m[2], m[3], m[4]});
    }
    return calls;
}

void LauncherTest::SetUp()
{
    temp_ = UnixPath(kTempDir);
    fs::remove_all(temp_);
    fs::create_directories(temp_);
    SetWindowsTemp(kTempDir);
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    work_ = BuildFile("e2e-work") / info->test_suite_name() / info->name();
    fs::remove_all(work_);
    fs::create_directories(work_);
}
