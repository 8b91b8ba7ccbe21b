// Runs the real launcher under Wine and reads back what it did.
//
// Every test runs in the one Wine prefix of the build, serialised by CTest, with the
// Windows temporary directory set to kTempDir through the prefix's registry.
#ifndef TESTS_WINE_HARNESS_H
#define TESTS_WINE_HARNESS_H

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pack_tool.h"
#include "process.h"
#include "same_bytes.h"
#include "table_bytes.h"

namespace fs = std::filesystem;
using packtest::BuildFile;
using packtest::Listing;
using packtest::ReadBytes;
using packtest::WriteBytes;

// The Unix path of a Windows path on the prefix's drive C:, e.g. C:\foo\ -> PREFIX/drive_c/foo/.
fs::path UnixPath(const std::string &windowsPath);

// Sets TEMP and TMP for every later Wine process of the prefix.
void SetWindowsTemp(const std::string &windowsPath);

struct WineOptions {
    std::string debug = "-all"; // WINEDEBUG
    fs::path log;               // Wine's standard error, when set
    int timeoutSeconds = 60;
    std::string dllOverrides{}; // added to the prefix's WINEDLLOVERRIDES, such as "version=n,b"
};

// Starts a program under Wine; its group is killed when the handle is dropped unwaited.
packtest::Process StartWine(const std::vector<std::string> &args, const WineOptions &options = {});

// Runs a program under Wine and waits for it.
int RunWine(const std::vector<std::string> &args, const WineOptions &options = {});

// A launcher built around exactly these table bytes.
fs::path BuildLauncher(const std::string &table, const std::string &name);

// Entries for a table: the demo setup program plus options for its run ("exit 42", "sleep
// 500"), so a test controls how the child behaves.
TestEntry SetupEntry();
TestEntry OptionsEntry(const std::string &options);

// What the demo setup recorded, one map per run in order.
using SetupRun = std::multimap<std::string, std::string>;
std::vector<SetupRun> ReadSetupRecord(const fs::path &dir);

// One logged call into the platform: "KERNEL32.Sleep" with its arguments and result as
// logged, and the lines of its call and return in the log, which every program under Wine
// writes to in the order things happen.
struct RelayCall {
    double seconds; // Wine's tick count, as GetTickCount gives it, in seconds
    std::string thread;
    std::string function;
    std::string args;
    std::string result; // "00000102"; empty when the call never returned
    size_t line = 0, returnLine = 0;
};
// The calls in a +timestamp,+relay log that a program made from its own code: the first
// program's main thread (0), or the next thread to call from a program's own code (1, the
// child the first one started).
std::vector<RelayCall> ReadRelayCalls(const fs::path &log, size_t thread = 0);

// A fresh Windows temporary directory for each test.
class LauncherTest : public testing::Test {
protected:
    static constexpr const char *kTempDir = "C:\\launcher-tests\\";
    void SetUp() override;
    fs::path temp_;  // kTempDir, as a Unix path
    fs::path work_;  // scratch space on the host for this test
};

#endif
