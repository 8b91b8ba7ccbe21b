// The launcher under Wine: what it writes, what it starts, how it waits and how it fails.
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

#include "file_table.h"
#include "wine_harness.h"

namespace {

using Files = std::vector<std::string>;

class Launcher : public LauncherTest {
protected:
    fs::path Build(const std::vector<TestEntry> &entries) { return Build(MakeTable(entries)); }
    fs::path Build(const std::string &table)
    {
        return BuildLauncher(table, testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    int Run(const fs::path &exe, std::vector<std::string> args = {}, WineOptions options = {})
    {
        args.insert(args.begin(), exe.string());
        return RunWine(args, options);
    }
};

TEST_F(Launcher, WritesEveryFileAndStartsSetupWithoutArguments)
{
    std::vector<TestEntry> entries = {
        {"readme.txt", "fresh"}, SetupEntry(), {"data.cab", TestBytes(300000, 7)}, {"empty.dat", ""}};
    fs::path exe = Build(entries);
    WriteBytes(temp_ / "readme.txt", "stale contents, longer than the new ones");
    WriteBytes(temp_ / "empty.dat", "old");

    EXPECT_EQ(Run(exe, {"/S", "two words", "--x"}), 1);

    for (const auto &entry : entries)
        EXPECT_EQ(ReadBytes(temp_ / entry.name), entry.data) << entry.name;
    auto runs = ReadSetupRecord(temp_);
    ASSERT_EQ(runs.size(), 1u);
    const SetupRun &run = runs[0];
    EXPECT_EQ(run.find("cwd")->second, "C:\\launcher-tests");
    EXPECT_EQ(run.find("argc")->second, "1");
    EXPECT_EQ(run.count("arg"), 0u);
    EXPECT_EQ(run.find("cmdline")->second.find("two words"), std::string::npos);
    EXPECT_EQ(run.count("file"), entries.size() + 1); // and the record itself
}

// What leaves no trace on disk: the cursors, the order of the writes and the child's start,
// as the platform saw them (the poll is the next test's).
TEST_F(Launcher, CallsThePlatformInOrder)
{
    std::vector<TestEntry> entries = {{"b.txt", "b"}, SetupEntry(), {"a.txt", "a"},
                                      OptionsEntry("exit 0")};
    fs::path exe = Build(entries);
    fs::path log = work_ / "relay.log";

    ASSERT_EQ(Run(exe, {"ignored"}, {"+timestamp,+relay", log}), 1);

    // "Function args", without the buffer addresses that change from run to run.
    static const std::regex address("[0-9a-f]{8} \"");
    Files seen;
    for (const auto &call : ReadRelayCalls(log))
        seen.push_back(call.function + " " + std::regex_replace(call.args, address, "\""));
    const Files expected = {
        "user32.LoadCursorA 00000000,00007f8a", // IDC_APPSTARTING
        "user32.SetCursor",
        "KERNEL32.GetTempPathA 00000104,",
        "KERNEL32.FindResourceA 00000000,00000084,\"FILE\"",
        "KERNEL32.LoadResource 00000000,",
        "KERNEL32.LockResource",
        "KERNEL32.SizeofResource 00000000,",
        R"(msvcrt.fopen "C:\\launcher-tests\\b.txt","wb")",
        R"(msvcrt.fopen "C:\\launcher-tests\\setup.exe","wb")",
        R"(msvcrt.fopen "C:\\launcher-tests\\a.txt","wb")",
        R"(msvcrt.fopen "C:\\launcher-tests\\setup-options.txt","wb")",
        "user32.LoadCursorA 00000000,00007f00", // IDC_ARROW
        "user32.SetCursor",
        // No command line, no inheritance, CREATE_UNICODE_ENVIRONMENT alone, and the
        // temporary directory with its separator as the working directory.
        R"(KERNEL32.CreateProcessA "C:\\launcher-tests\\setup.exe",00000000,00000000,00000000,)"
        R"(00000000,00000400,00000000,"C:\\launcher-tests\\",)",
    };
    ASSERT_GT(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(seen[i].substr(0, expected[i].size()), expected[i]) << "call " << i;
}

// The child's exit code never reaches the launcher's status, and 259 (STILL_ACTIVE, what a
// running child reports) still ends the wait.
TEST_F(Launcher, EndsWithStatusOneWhateverTheChildReturns)
{
    for (int code : {0, 1, 42, 259}) {
        SCOPED_TRACE("child exit " + std::to_string(code));
        fs::path exe = Build({SetupEntry(), OptionsEntry("exit " + std::to_string(code))});
        EXPECT_EQ(Run(exe, {}, {"-all", {}, 20}), 1);
        EXPECT_EQ(ReadSetupRecord(temp_).size(), 1u);
        fs::remove(temp_ / "setup-record.txt");
    }
}

// A poll every 200 ms asks whether the child has ended; the first that finds it gone ends the
// wait, after one more sleep. Counted in the relay log, which both programs write to as
// things happen, so no clock is read.
TEST_F(Launcher, PollsUntilTheChildEndsThenSleepsOnceAndExits)
{
    fs::path exe = Build({SetupEntry(), OptionsEntry("sleep 300")});
    fs::path log = work_ / "relay.log";
    ASSERT_EQ(Run(exe, {}, {"+timestamp,+relay", log}), 1);

    std::vector<RelayCall> launcher = ReadRelayCalls(log), child = ReadRelayCalls(log, 1);
    ASSERT_FALSE(child.empty());
    auto call = std::find_if(launcher.begin(), launcher.end(),
                             [](const RelayCall &c) { return c.function == "KERNEL32.CreateProcessA"; });
    ASSERT_NE(call, launcher.end());
    ++call;
    // Each poll: the exit code, then the process handle only when the code says "still
    // active" (259, which a child may also return), then the sleep.
    for (bool running = true; running;) {
        ASSERT_NE(call, launcher.end());
        ASSERT_EQ(call->function, "KERNEL32.GetExitCodeProcess");
        size_t answered = call->returnLine;
        ++call;
        ASSERT_NE(call, launcher.end());
        running = call->function == "KERNEL32.WaitForSingleObject";
        if (running) {
            EXPECT_EQ(call->args.substr(call->args.find(',')), ",00000000"); // no wait of its own
            running = call->result == "00000102";                          // WAIT_TIMEOUT
            answered = call->returnLine;
            ++call;
        }
        if (!running) { // the answer "ended" came after the child's last call
            EXPECT_GT(answered, child.back().line);
        }
        ASSERT_NE(call, launcher.end());
        EXPECT_EQ(call->function + " " + call->args, "KERNEL32.Sleep 000000c8");
        ++call;
    }
    ASSERT_NE(call, launcher.end());
    EXPECT_EQ(call->function + " " + call->args, "KERNEL32.ExitProcess 00000001");
    EXPECT_EQ(call + 1, launcher.end());
}

struct FailureCase {
    const char *what;
    std::string table; // empty: the stub, which has no table at all
    Files written;     // what must be in the temporary directory afterwards
};

// Malformed tables are refused as the tables of malformed_test.cpp show; these are the other
// ways to fail before the child starts.
std::vector<FailureCase> FailureCases()
{
    return {{"no table", "", {}},
            {"no setup.exe", MakeTable({{"first.txt", "1"}, {"last.txt", "3"}}), {"first.txt", "last.txt"}}};
}

TEST_F(Launcher, FailsWithStatusZeroAndKeepsWhatItWrote)
{
    for (const auto &c : FailureCases()) {
        SCOPED_TRACE(c.what);
        fs::remove_all(temp_);
        fs::create_directories(temp_);
        fs::path exe = c.table.empty() ? BuildFile("launcher-stub.exe") : Build(c.table);
        EXPECT_EQ(Run(exe), 0);
        EXPECT_EQ(Listing(temp_), c.written);
    }
}

// A read-only file of an entry's name ends the walk there: earlier entries stay written,
// later ones are not, and no child starts.
TEST_F(Launcher, StopsAtAFileItCannotWrite)
{
    fs::path exe = Build({{"first.txt", "new"}, {"locked.txt", "new"}, {"last.txt", "new"},
                          SetupEntry()});
    WriteBytes(temp_ / "locked.txt", "old");
    // Wine shows a file without write permission as read-only. As root it writes over such a
    // file all the same, so there the file is made immutable too, which root cannot open.
    std::string locked = (temp_ / "locked.txt").string();
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const bool root = geteuid() == 0;
    if (root && packtest::RunProgram({"chattr", "+i", locked}).status != 0)
        GTEST_SKIP() << "chattr +i is not supported here";
    int status = Run(exe);
    if (root)
        packtest::RunProgram({"chattr", "-i", locked});

    EXPECT_EQ(status, 0);
    EXPECT_EQ(Listing(temp_), (Files{"first.txt", "locked.txt"}));
    EXPECT_EQ(ReadBytes(temp_ / "first.txt"), "new");
    EXPECT_EQ(ReadBytes(temp_ / "locked.txt"), "old");
}

TEST_F(Launcher, WritesEverythingAgainOnASecondRun)
{
    fs::path exe = Build({SetupEntry(), {"data.txt", "original"}});
    ASSERT_EQ(Run(exe), 1);
    WriteBytes(temp_ / "data.txt", "changed by the user, and longer");
    ASSERT_EQ(Run(exe), 1);
    EXPECT_EQ(ReadBytes(temp_ / "data.txt"), "original");
    EXPECT_EQ(ReadSetupRecord(temp_).size(), 2u);
}

// The running setup program holds setup.exe, so a second launcher cannot replace it and must
// not start a second setup.
TEST_F(Launcher, DoesNotStartASecondSetupWhileTheFirstRuns)
{
    fs::path exe = Build({SetupEntry(), OptionsEntry("hold 20")});
    packtest::Process first = StartWine({exe.string()});
    while (!fs::exists(temp_ / "setup-record.txt") && first.Running())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(temp_ / "setup-record.txt"));

    EXPECT_EQ(Run(exe), 0);
    WriteBytes(temp_ / "setup-release.txt", "");
    EXPECT_EQ(first.Wait(), 1);
    EXPECT_EQ(ReadSetupRecord(temp_).size(), 1u);
}

// A temporary directory that is missing, or too long for a path, is refused before anything
// is written or created.
TEST_F(Launcher, RefusesTemporaryDirectoriesItCannotUse)
{
    fs::path exe = Build({SetupEntry(), {"a-rather-long-name.txt", "x"}});
    const std::string root = "C:\\launcher-tests\\";
    struct Case {
        const char *what;
        std::string dir;
    };
    const Case cases[] = {
        {"missing", root + "missing\\"},
        {"path of 260 characters", root + std::string(260 - root.size() - 1, 'd') + "\\"},
        {"file paths over 259 characters", root + std::string(230, 'd') + "\\"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::path dir = UnixPath(c.dir);
        if (c.what != std::string("missing"))
            fs::create_directories(dir);
        SetWindowsTemp(c.dir);
        EXPECT_EQ(Run(exe), 0);
        EXPECT_EQ(fs::exists(dir), c.what != std::string("missing"));
        if (fs::exists(dir)) {
            EXPECT_EQ(Listing(dir), Files{});
        }
    }
}

// The launcher names its temporary folder through the narrow calls, in the machine's ANSI code
// page (1252 under Wine in the C.UTF-8 locale): a folder named within it works, one named
// beyond it cannot be named at all, and the launcher ends with status 0, writing nothing.
TEST_F(Launcher, NeedsATemporaryFolderThatTheCodePageNames)
{
    fs::path exe = Build({SetupEntry(), {"data.txt", "x"}});
    const std::string root = "C:\\launcher-tests\\";
    const std::string western = root + "Jos\xc3\xa9\\", japanese = root + "Temp \xe6\x97\xa5\xe6\x9c\xac\\";
    fs::create_directories(UnixPath(western));
    SetWindowsTemp(western);
    EXPECT_EQ(Run(exe), 1);
    EXPECT_EQ(ReadBytes(UnixPath(western) / "data.txt"), "x");

    fs::create_directories(UnixPath(japanese));
    SetWindowsTemp(japanese);
    EXPECT_EQ(Run(exe), 0);
    EXPECT_EQ(Listing(UnixPath(japanese)), Files{});
}

TEST_F(Launcher, HandlesTheTableEdgeCases)
{
    std::vector<TestEntry> entries = {SetupEntry(),
                                      {"twice.txt", "first contents"},
                                      {"empty.dat", ""},
                                      {"twice.txt", "second"},
                                      {std::string("short\0leftover.txt", 18), "s"}};
    fs::path exe = Build(entries);
    WriteBytes(temp_ / "empty.dat", "old contents");

    EXPECT_EQ(Run(exe), 1);
    EXPECT_EQ(Listing(temp_),
              (Files{"empty.dat", "setup-record.txt", "setup.exe", "short", "twice.txt"}));
    EXPECT_EQ(ReadBytes(temp_ / "twice.txt"), "second");
    EXPECT_EQ(ReadBytes(temp_ / "empty.dat"), "");
}

} // namespace
