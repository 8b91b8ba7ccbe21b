// The launcher under Wine: what it writes, what it starts, how it waits and how it fails.
#include "wine_harness.h"

#include <chrono>
#include <regex>
#include <thread>

namespace {

using Files = std::vector<std::string>;

std::string Bytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i++)
        bytes[i] = static_cast<char>((i * 2654435761u + seed) >> 13);
    return bytes;
}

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
        {"readme.txt", "fresh"}, SetupEntry(), {"data.cab", Bytes(300000, 7)}, {"empty.dat", ""}};
    fs::path exe = Build(entries);
    WriteFile(temp_ / "readme.txt", "stale contents, longer than the new ones");
    WriteFile(temp_ / "empty.dat", "old");

    EXPECT_EQ(Run(exe, {"/S", "two words", "--x"}), 1);

    for (const auto &entry : entries)
        EXPECT_EQ(ReadFile(temp_ / entry.name), entry.data) << entry.name;
    auto runs = ReadSetupRecord(temp_);
    ASSERT_EQ(runs.size(), 1u);
    const SetupRun &run = runs[0];
    EXPECT_EQ(run.find("cwd")->second, "C:\\launcher-tests");
    EXPECT_EQ(run.find("argc")->second, "1");
    EXPECT_EQ(run.count("arg"), 0u);
    EXPECT_EQ(run.find("cmdline")->second.find("two words"), std::string::npos);
    EXPECT_EQ(run.count("file"), entries.size() + 1); // and the record itself
}

// What leaves no trace on disk: the cursors, the order of the writes, the child's start and
// the poll, as the platform saw them.
TEST_F(Launcher, CallsThePlatformInOrder)
{
    std::vector<TestEntry> entries = {{"b.txt", "b"}, SetupEntry(), {"a.txt", "a"},
                                      OptionsEntry("sleep 700")};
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

    // Then polls of 200 ms while the child sleeps, and the exit with status 1.
    int sleeps = 0;
    for (size_t i = expected.size(); i + 1 < seen.size(); i++) {
        if (seen[i].rfind("KERNEL32.Sleep", 0) == 0) {
            EXPECT_EQ(seen[i], "KERNEL32.Sleep 000000c8");
            sleeps++;
        } else {
            EXPECT_TRUE(seen[i].rfind("KERNEL32.GetExitCodeProcess", 0) == 0 ||
                        seen[i].rfind("KERNEL32.WaitForSingleObject", 0) == 0)
                << seen[i];
        }
    }
    EXPECT_GE(sleeps, 3);
    EXPECT_EQ(seen.back(), "msvcrt.exit 00000001");
}

} // namespace
