#include "wine_harness.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

static fs::path Prefix()
{
    const char *prefix = std::getenv("WINEPREFIX");
    if (!prefix)
        throw std::runtime_error("WINEPREFIX is not set; run the tests through ctest");
    return prefix;
}

// The drive letter is dropped unchecked and a closing separator is kept: "C:\launcher-tests\"
// becomes drive_c/launcher-tests/ under the prefix. A path shorter than three characters makes
// substr throw.
fs::path UnixPath(const std::string &windowsPath)
{
    std::string rest = windowsPath.substr(3); // after "C:\"
    for (char &c : rest)
        if (c == '\\')
            c = '/';
    return Prefix() / "drive_c" / rest;
}

namespace {

// Starts a shell command after sourcing scripts/wine-env.sh for the prefix WINEPREFIX (from
// CTest), which sets Wine's environment and keeps its server apart from the command's output.
packtest::Process StartInWineEnv(const std::string &command, const std::vector<std::string> &args,
                                 const WineOptions &options)
{
    // After -c's command, sh takes the next argument as $0 and the rest as $1 onwards. Passing
    // args that way keeps spaces and backslashes in them intact, with no quoting.
    std::vector<std::string> argv{"sh", "-c", ". \"$0\" && " + command, WINE_ENV_SCRIPT};
    argv.insert(argv.end(), args.begin(), args.end());
    packtest::ProcessOptions process;
    process.err = options.log;
    process.environment = {"WINEDEBUG=" + options.debug, "DLL_OVERRIDES=" + options.dllOverrides};
    process.timeoutSeconds = options.timeoutSeconds;
    return packtest::Process(argv, process);
}

} // namespace

void SetWindowsTemp(const std::string &windowsPath)
{
    if (StartInWineEnv("wine_set_temp \"$1\"", {windowsPath}, {}).Wait() != 0)
        throw std::runtime_error("cannot set Wine's TEMP to " + windowsPath);
}

packtest::Process StartWine(const std::vector<std::string> &args, const WineOptions &options)
{
    // The test's overrides are appended to those already in the environment, not put in their
    // place. With exec, wine replaces the shell, so the status waited for is wine's own.
    return StartInWineEnv("WINEDLLOVERRIDES=\"$WINEDLLOVERRIDES;$DLL_OVERRIDES\" exec wine \"$@\"", args, options);
}

int RunWine(const std::vector<std::string> &args, const WineOptions &options)
{
    return StartWine(args, options).Wait();
}

fs::path BuildLauncher(const std::string &table, const std::string &name)
{
    // This directory is outside work_, so SetUp does not clear it. A second build under the same
    // name replaces the first, so run one before building the next.
    fs::path dir = BuildFile("e2e-launchers");
    fs::create_directories(dir);
    fs::path tableFile = dir / (name + ".table");
    fs::path exe = dir / (name + ".exe");
    WriteBytes(tableFile, table);
    packtest::RunResult link = packtest::RunProgram({LINK_LAUNCHER, tableFile.string(), exe.string()});
    if (link.status != 0)
        throw std::runtime_error("cannot link " + exe.string() + ": " + link.err);
    return exe;
}

TestEntry SetupEntry() { return {"setup.exe", ReadBytes(BuildFile("demo/setup.exe"))}; }

TestEntry OptionsEntry(const std::string &options) { return {"setup-options.txt", options}; }

// A "start" line opens a run and the key=value lines after it belong to that run. Keys such as
// "file" may repeat. The split is at the first '=', so a value may hold more of them.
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

std::vector<RelayCall> ReadRelayCalls(const fs::path &log, size_t thread)
{
    // "516.836:0024:Call user32.LoadCursorA(00000000,00007f00) ret=00402837", then
    // "516.837:0024:Ret  user32.LoadCursorA() retval=00010024 ret=00402837": a return address
    // in the image at 0x400000 is a call from the program's own code, not from inside the
    // platform's libraries.
    static const std::regex callLine(
        R"(^\s*(\d+\.\d+):([0-9a-f]+):Call ([\w.]+)\((.*)\) ret=(00[4-9a-f][0-9a-f]{5})$)");
    static const std::regex returnLine(
        R"(^\s*\d+\.\d+:([0-9a-f]+):Ret  ([\w.]+)\(\) retval=([0-9a-f]+) ret=(00[4-9a-f][0-9a-f]{5})$)");
    std::vector<std::string> threads; // in the order they first called
    std::vector<RelayCall> calls;
    std::string returnAddress; // of the call still waiting for its return
    std::istringstream lines(ReadBytes(log));
    std::string line;
    std::smatch m;
    for (size_t number = 1; std::getline(lines, line); number++) {
        if (std::regex_match(line, m, callLine)) {
            if (std::find(threads.begin(), threads.end(), m[2]) == threads.end())
                threads.push_back(m[2]);
            if (threads.size() > thread && m[2] == threads[thread]) {
                calls.push_back({std::stod(m[1]), m[2], m[3], m[4], "", number, 0});
                returnAddress = m[5];
            }
        } else if (std::regex_match(line, m, returnLine) && !calls.empty() && calls.back().returnLine == 0 &&
                   m[1] == calls.back().thread && m[2] == calls.back().function && m[4] == returnAddress) {
            calls.back().result = m[3];
            calls.back().returnLine = number;
        }
    }
    return calls;
}

// Emptying temp_ also removes an earlier setup-record.txt, whose runs would otherwise be counted
// again. TEMP is set anew each time because some tests point it elsewhere.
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
