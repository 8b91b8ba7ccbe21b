// launcher-pack try under Wine: what it reports of real runs, and what it leaves behind.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>

#include "wine_harness.h"

namespace {

class Try : public LauncherTest {
protected:
    // launcher-pack try, whose folders are named by its process ID, to see what it leaves.
    packtest::Process Start(const std::vector<std::string> &args, const std::string &name,
                            std::vector<std::string> environment = {})
    {
        std::vector<std::string> argv{BuildFile("launcher-pack").string(), "try"};
        argv.insert(argv.end(), args.begin(), args.end());
        packtest::ProcessOptions options;
        options.out = work_ / (name + ".out");
        options.err = work_ / (name + ".err");
        options.environment = environment;
        options.timeoutSeconds = 120;
        packtest::Process process(argv, options);
        pids_.push_back(process.Pid());
        return process;
    }
    // The folders of the runs of this test still in the temporary folder.
    std::vector<fs::path> LeftBehind() const
    {
        const char *tmpdir = std::getenv("TMPDIR");
        std::vector<fs::path> left;
        for (const auto &entry : fs::directory_iterator(tmpdir && *tmpdir ? tmpdir : "/tmp"))
            for (pid_t pid : pids_)
                if (entry.path().filename().string().rfind("launcher-try." + std::to_string(pid) + ".", 0) == 0)
                    left.push_back(entry.path());
        return left;
    }
    // The folder the launcher of run runs in, once its setup.exe has started there.
    fs::path StartedFolder() const
    {
        for (int i = 0; i < 600; i++) {
            for (const fs::path &folder : LeftBehind())
                if (fs::exists(folder / "setup-record.txt"))
                    return folder;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }
    packtest::RunResult Run(const std::vector<std::string> &args, std::vector<std::string> environment = {})
    {
        int status = Start(args, "try", std::move(environment)).Wait();
        return {status, ReadBytes(work_ / "try.out"), ReadBytes(work_ / "try.err")};
    }
    fs::path Build(const std::vector<TestEntry> &entries)
    {
        return BuildLauncher(MakeTable(entries), testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // The prefix's Environment key as Wine's registry holds it now.
    std::string Environment()
    {
        fs::path out = work_ / "environment.txt";
        packtest::ProcessOptions options;
        options.out = out;
        packtest::Process query({"wine", "reg", "query", "HKCU\\Environment"}, options);
        EXPECT_EQ(query.Wait(), 0);
        return ReadBytes(out);
    }
    std::vector<pid_t> pids_;
};

// Whether a process of the system runs a program from folder: Wine's processes name their
// program's Windows path in their command lines.
bool RunsFrom(const fs::path &folder)
{
    std::string name = folder.filename().string();
    for (const auto &entry : fs::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (line.find(name) != std::string::npos && line.find("setup.exe") != std::string::npos)
            return true;
    }
    return false;
}

#define EXPECT_HAS(text, part) EXPECT_NE((text).find(part), std::string::npos) << (text)

TEST_F(Try, TheDemoLauncherWritesEveryFileIdenticallyAndEndsWithOne)
{
    std::string before = Environment();
    packtest::RunResult text = Run({BuildFile("launcher.exe").string()});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_HAS(text.out, "exit status 1: setup.exe started and ended\n");
    EXPECT_HAS(text.out, "\nsetup.exe: started\n");
    for (const fs::path &input : packtest::LauncherInputs())
        EXPECT_HAS(text.out, "\nidentical " + input.filename().string() + " (");
    EXPECT_HAS(text.out, "\nextra setup-record.txt (");
    EXPECT_HAS(text.out, "\n10 of 10 files identical; passed\n");

    packtest::RunResult json = Run({"--json", BuildFile("launcher.exe").string()});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_HAS(json.out, "\"format\": 1,");
    EXPECT_HAS(json.out, "\"exit_status\": 1,");
    EXPECT_HAS(json.out, "\"setup_started\": true,");
    EXPECT_HAS(json.out, "\"passed\": true\n");

    EXPECT_EQ(Environment(), before);
    EXPECT_THAT(LeftBehind(), testing::IsEmpty());
}

TEST_F(Try, ExplainsALauncherThatEndsWithZero)
{
    fs::path exe = Build({{"readme.txt", "read me"}});
    packtest::RunResult result = Run({exe.string()});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_HAS(result.out, "exit status 0: something before setup.exe failed: the table holds no setup.exe");
    EXPECT_HAS(result.out, "\nsetup.exe: not started\n");
    EXPECT_HAS(result.out, "\nidentical readme.txt (7 bytes)\n");
    EXPECT_HAS(result.out, "; failed\n");
}

// A setup program that waits for a person: ended with what it started at the time given, the
// prefix untouched, the folder kept as asked and nothing of the run still running.
TEST_F(Try, EndsALauncherStillRunningAtTheTimeout)
{
    fs::path exe = Build({SetupEntry(), OptionsEntry("hold 100")});
    fs::path kept = work_ / "kept";
    std::string before = Environment();
    packtest::RunResult result = Run({"--timeout", "3", "--keep", kept.string(), exe.string()});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_HAS(result.out, "exit status none: still running after 3 seconds: ended by try");
    EXPECT_HAS(result.out, "\nsetup.exe: started\n");
    EXPECT_HAS(result.out, "\nidentical setup-options.txt (8 bytes)\n");
    EXPECT_HAS(result.out, "\nkept the temporary folder ");
    auto runs = ReadSetupRecord(kept);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].count("end-tick"), 0u);
    EXPECT_FALSE(RunsFrom(kept));
    EXPECT_EQ(Environment(), before);
    EXPECT_THAT(LeftBehind(), testing::IsEmpty());
}

// Stopped meanwhile: the launcher's processes ended, the folder removed, then try ends by the
// signal.
TEST_F(Try, StoppedBySignalEndsTheLauncherAndLeavesNothing)
{
    fs::path exe = Build({SetupEntry(), OptionsEntry("hold 100")});
    std::string before = Environment();
    packtest::Process run = Start({exe.string()}, "stopped");
    fs::path folder = StartedFolder();
    ASSERT_FALSE(folder.empty()) << "setup.exe never started";
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 128 + SIGTERM);
    EXPECT_THAT(LeftBehind(), testing::IsEmpty());
    EXPECT_FALSE(RunsFrom(folder));
    EXPECT_EQ(Environment(), before);
}

// setup.exe imports VERSION.dll, which the payload ships as Version.dll: Wine, native first, loads
// that one, and try names it as the table does.
TEST_F(Try, ShowsTheDllsLoadedFromTheFolder)
{
    fs::path exe = Build({{"setup.exe", ReadBytes(BuildFile("fixtures/version.exe"))},
                          {"Version.dll", ReadBytes(BuildFile("fixtures/shipped-version.dll"))}});
    packtest::RunResult result = Run({"--json", exe.string()}, {"WINEDLLOVERRIDES=version=n,b"});
    EXPECT_HAS(result.out, "\"dlls\": [\n    {\n      \"name\": \"Version.dll\",\n      \"shipped\": true\n");
    packtest::RunResult text = Run({exe.string()}, {"WINEDLLOVERRIDES=version=n,b"});
    EXPECT_HAS(text.out, "\ndll Version.dll: loaded from the temporary folder, shipped in the payload\n");
    // Wine's own, builtin, is no DLL of the folder.
    packtest::RunResult builtin = Run({exe.string()}, {"WINEDLLOVERRIDES=version=b"});
    EXPECT_EQ(builtin.out.find("\ndll "), std::string::npos) << builtin.out;
}

TEST_F(Try, TwoRunsAtOnceOnOnePrefixEachSeeTheirOwnFolder)
{
    std::string before = Environment();
    std::string launcher = BuildFile("launcher.exe").string();
    packtest::Process first = Start({launcher}, "first"), second = Start({launcher}, "second");
    EXPECT_EQ(first.Wait(), 0) << ReadBytes(work_ / "first.out");
    EXPECT_EQ(second.Wait(), 0) << ReadBytes(work_ / "second.out");
    for (const char *name : {"first", "second"})
        EXPECT_HAS(ReadBytes(work_ / (std::string(name) + ".out")), "\n10 of 10 files identical; passed\n");
    EXPECT_EQ(Environment(), before);
    EXPECT_THAT(LeftBehind(), testing::IsEmpty());
}

TEST_F(Try, RefusesWhatItCannotRun)
{
    std::string launcher = BuildFile("launcher.exe").string();
    fs::create_directories(work_ / "exists");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> environment;
        int status;
        std::string message;
    } cases[] = {
        {{"--timeout", "0", launcher}, {}, 2, "--timeout takes whole seconds from 1 to 86400, not 0"},
        {{"--timeout", "5s", launcher}, {}, 2, "not 5s"},
        {{launcher, launcher}, {}, 2, "needs exactly one LAUNCHER"},
        {{launcher}, {"PATH=/nonexistent"}, 2, "wine is not installed, and runs the launcher: install the Debian "
                                               "packages wine and wine32:i386"},
        {{"--keep", (work_ / "exists").string(), launcher}, {}, 1, "exists already"},
        {{BuildFile("demo/readme.txt").string()}, {}, 1, "readme.txt"},
        {{BuildFile("win/table.bin").string()}, {}, 1, "table.bin: is a raw file table, which does not run"},
    };
    for (const Case &each : cases) {
        packtest::RunResult result = Run(each.args, each.environment);
        EXPECT_EQ(result.status, each.status) << result.err;
        EXPECT_HAS(result.err, each.message);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_THAT(LeftBehind(), testing::IsEmpty());
}

} // namespace
