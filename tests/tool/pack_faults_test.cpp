// launcher-pack under faults: a full file system, inputs that cannot be read, that are FIFOs or
// that change or shrink while they are read, a bad OUT (a FIFO, a device, the stub), the same
// file twice. Whatever fails, the exit status is 1, the message names the file, and OUT is
// either the whole table or what it was.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "files/output_file.h"
#include "pack_tool.h"
#include "table/inputs.h"
#include "table/table_writer.h"
#include "table_bytes.h"

namespace fs = std::filesystem;
using packtest::Listing;
using packtest::ReadBytes;
using packtest::RunResult;
using packtest::WriteBytes;
using testing::HasSubstr;
using Names = std::vector<std::string>;

namespace {

const std::string kSetup = "MZ setup program";
const std::string kOldTable = "the table of an earlier run";

class PackFaults : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = scratch_.Path();
        setup_ = dir_ / "setup.exe";
        WriteBytes(setup_, kSetup);
        outDir_ = dir_ / "out";
        fs::create_directory(outDir_);
        out_ = outDir_ / "table.bin";
    }

    void TearDown() override
    {
        if (mounted_)
            umount(outDir_.c_str());
    }

    RunResult Table(const fs::path &out, const std::vector<fs::path> &inputs)
    {
        std::vector<std::string> args{"table", "-o", out.string()};
        for (const auto &input : inputs)
            args.push_back(input.string());
        return packtest::RunPack(args);
    }

    // Puts a 64 KiB file system on the output directory. Needs root.
    bool MountSmallFileSystem()
    {
        mounted_ = mount("tmpfs", outDir_.c_str(), "tmpfs", 0, "size=64k") == 0;
        return mounted_;
    }

    // A failed run: status 1, a message naming file, and the output directory as it was.
    void ExpectFailure(const RunResult &result, const fs::path &file, bool hadOutput)
    {
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, HasSubstr(file.string() + ": "));
        if (hadOutput) {
            EXPECT_EQ(Listing(outDir_), Names{"table.bin"});
            EXPECT_EQ(ReadBytes(out_), kOldTable);
        } else {
            EXPECT_TRUE(Listing(outDir_).empty());
        }
    }

    packtest::ScratchDir scratch_;
    fs::path dir_, setup_, outDir_, out_;
    bool mounted_ = false;
};

TEST_F(PackFaults, FullFileSystemGivesTheWholeTableOrNothing)
{
    if (!MountSmallFileSystem())
        GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    // Sizes around the file system's capacity, so that the space runs out inside the data,
    // in the last buffered bytes, or not at all.
    int failures = 0;
    for (size_t size = 52 << 10; size <= 72 << 10; size += 1000) {
        for (bool hadOutput : {false, true}) {
            SCOPED_TRACE("data of " + std::to_string(size) + " bytes" +
                         (hadOutput ? ", OUT already there" : ""));
            for (const auto &item : fs::directory_iterator(outDir_))
                fs::remove(item.path());
            if (hadOutput)
                WriteBytes(out_, kOldTable);
            std::string data(size, 'd');
            fs::path big = dir_ / "big.dat";
            WriteBytes(big, data);

            RunResult result = Table(out_, {setup_, big});
            if (result.status == 0) {
                EXPECT_EQ(ReadBytes(out_), MakeTable({{"setup.exe", kSetup}, {"big.dat", data}}));
                EXPECT_EQ(Listing(outDir_), Names{"table.bin"});
            } else {
                failures++;
                ExpectFailure(result, out_, hadOutput);
                EXPECT_THAT(result.err, HasSubstr("No space left on device"));
            }
        }
    }
    EXPECT_GT(failures, 0) << "the file system never filled";
}

TEST_F(PackFaults, InputThatCannotBeReadLeavesOutputAlone)
{
    struct Case {
        const char *what;
        fs::path input;
    };
    fs::path dangling = dir_ / "gone.dat", loop = dir_ / "loop.dat", fifo = dir_ / "pipe.dat";
    fs::create_symlink(dir_ / "nowhere", dangling);
    fs::create_symlink(loop, loop);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::vector<Case> cases = {
        {"dangling symlink", dangling},
        {"symlink loop", loop},
        {"FIFO", fifo},
        // Stat says 0 bytes, and reading fails with EIO, even for root.
        {"file that fails to read", "/proc/self/mem"},
    };
    // A write-only attribute: root cannot open it for reading.
    if (fs::exists("/sys/bus/pci/rescan"))
        cases.push_back({"file that fails to open", "/sys/bus/pci/rescan"});

    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(out_, kOldTable);
        ExpectFailure(Table(out_, {setup_, c.input}), c.input, true);
    }
}

// Between the check of the inputs and the copy of their data.
TEST_F(PackFaults, InputThatChangesWhilePackedFailsTheWrite)
{
    struct Case {
        const char *what;
        std::function<void(const fs::path &)> change;
        const char *error;
    };
    const Case cases[] = {
        {"removed", [](const fs::path &p) { fs::remove(p); }, "cannot open"},
        {"shrunk", [](const fs::path &p) { fs::resize_file(p, 3); }, "the file shrank"},
        {"grown", [](const fs::path &p) { WriteBytes(p, "0123456789 and more"); }, "the file grew"},
        {"replaced by a directory",
         [](const fs::path &p) {
             fs::remove(p);
             fs::create_directory(p);
         },
         "is a directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::path input = dir_ / "data.cab";
        fs::remove_all(input);
        WriteBytes(input, "0123456789");
        std::vector<InputFile> inputs = CollectInputs({setup_.string(), input.string()});
        CheckInputs(inputs);
        c.change(input);
        try {
            OutputFile out(out_);
            WriteTable(out, inputs);
            out.Commit();
            ADD_FAILURE() << "packed without an error";
        } catch (const PackError &error) {
            EXPECT_THAT(error.what(), HasSubstr(input.string() + ": " + c.error));
        }
        EXPECT_TRUE(Listing(outDir_).empty());
    }
}

TEST_F(PackFaults, OutputThatCannotBeWrittenLeavesEverythingAlone)
{
    fs::path inputDir = dir_ / "payload";
    fs::create_directory(inputDir);
    WriteBytes(inputDir / "setup.exe", kSetup);
    fs::create_directory(dir_ / "a-directory");
    WriteBytes(dir_ / "a-directory" / "kept.txt", "kept");
    fs::create_directory_symlink(dir_ / "a-directory", dir_ / "link-to-directory");
    struct Case {
        const char *what;
        fs::path out;
        std::vector<fs::path> inputs;
        std::string error;
    };
    fs::path fifo = dir_ / "fifo.bin", device = dir_ / "null.bin";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::vector<Case> cases = {
        {"a FIFO", fifo, {setup_}, "is a FIFO, not a regular file"},
        {"a directory", dir_ / "a-directory", {setup_}, "is a directory"},
        {"a directory with a slash", dir_ / "a-directory/", {setup_}, "is a directory"},
        {"a symlink to a directory", dir_ / "link-to-directory", {setup_}, "is a directory"},
        {"in a missing directory", dir_ / "missing" / "table.bin", {setup_},
         "the folder " + (dir_ / "missing").string() + " does not exist"},
        {"below a regular file", setup_ / "table.bin", {setup_}, setup_.string() + " is not a folder"},
        {"an input", setup_, {setup_}, "is also an input"},
        {"an input in a directory", inputDir / "setup.exe", {inputDir}, "is also an input"},
    };
    // A device as /dev/null is, where the privilege to make one is there.
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        cases.push_back({"a character device", device, {setup_}, "is a character device, not a regular file"});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Names before = Listing(dir_);
        RunResult result = Table(c.out, c.inputs);
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, HasSubstr(c.out.string() + ": "));
        EXPECT_THAT(result.err, HasSubstr(c.error));
        EXPECT_EQ(Listing(dir_), before);
        EXPECT_EQ(Listing(dir_ / "a-directory"), Names{"kept.txt"});
        EXPECT_EQ(Listing(inputDir), Names{"setup.exe"});
        EXPECT_EQ(ReadBytes(setup_), kSetup);
        EXPECT_EQ(ReadBytes(inputDir / "setup.exe"), kSetup);
    }
}

TEST_F(PackFaults, OutputOfANameAsLongAsTheSystemTakesIsWritten)
{
    fs::path out = outDir_ / (std::string(241, 'n') + ".bin");
    RunResult result = Table(out, {setup_});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadBytes(out), MakeTable({{"setup.exe", kSetup}}));
    EXPECT_EQ(Listing(outDir_), Names{out.filename().string()});
}

// launcher-pack run with the read hook (support/read_hook.cpp) acting on file at its first read.
packtest::ProcessOptions Hooked(const fs::path &file, const std::string &action, const fs::path &err)
{
    packtest::ProcessOptions options;
    options.err = err;
    options.timeoutSeconds = 60;
    // The hook is built as the tool is, sanitizers and all.
    options.environment = {"LD_PRELOAD=" READ_HOOK, "READ_HOOK_FILE=" + file.string(), "READ_HOOK_ACTION=" + action,
                           "ASAN_OPTIONS=verify_asan_link_order=0"};
    return options;
}

packtest::Process RunHooked(const std::vector<std::string> &args, const packtest::ProcessOptions &options)
{
    std::vector<std::string> argv{packtest::BuildFile("launcher-pack").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return packtest::Process(argv, options);
}

// An input changed once its copy has begun: the run fails naming it, and leaves nothing,
// whether it copies from the input (pack: shrunk, written over in place at its start and end
// with its size kept, its times then set back or not, or replaced by another file of that size) or from a mapped table
// (extract: shrunk).
TEST_F(PackFaults, InputThatChangesWhileReadGivesNoOutput)
{
    fs::path big = dir_ / "big.dat", table = dir_ / "big.table";
    const uint64_t size = 1 << 20;
    std::string header = MakeTable({{"setup.exe", std::string()}});
    SetUint32(header, 4 + 32, static_cast<uint32_t>(size));
    struct Case {
        const char *action;
        fs::path input;
        std::vector<std::string> args;
        const char *error;
    };
    const std::vector<std::string> pack{"table", "-o", out_.string(), setup_.string(), big.string()};
    const Case cases[] = {
        {"shrink", big, pack, "the file shrank while it was read"},
        {"rewrite", big, pack, "the file was written to while it was read"},
        {"rewrite-keep-times", big, pack, "the file was written to while it was read"},
        {"replace", big, pack, "the file was replaced while it was read"},
        {"shrink", table, {"extract", "-C", outDir_.string(), table.string()}, "the file shrank while it was read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.args[0]);
        WriteBytes(big, std::string(size, 'b'));
        WriteBytes(table, header + std::string(size, 't'));
        packtest::ProcessOptions options = Hooked(c.input, c.action, dir_ / "stderr");
        options.environment.push_back("READ_HOOK_FROM=" + std::to_string(c.input == table ? header.size() : 0));
        EXPECT_EQ(RunHooked(c.args, options).Wait(), 1);
        EXPECT_THAT(ReadBytes(options.err), HasSubstr(c.input.string() + ": " + c.error));
        EXPECT_TRUE(Listing(outDir_).empty());
    }
}

// A pack stopped by a signal while it reads an input: it ends as the signal ends a program,
// leaving nothing beside OUT, and an OUT already there as it was. With unnamed files nothing
// is there even meanwhile, nor after SIGKILL; without them (a file system that has none) the
// hidden file there meanwhile is removed.
TEST_F(PackFaults, StopSignalLeavesNoTemporaryFile)
{
    fs::path ready = dir_ / "ready";
    ASSERT_EQ(mkfifo(ready.c_str(), 0600), 0);
    for (bool unnamed : {true, false})
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
            if (unnamed && !UNNAMED_FILES)
                continue; // a build without them names its file at once
            if (signal == SIGKILL && !unnamed)
                continue; // nothing could remove a named file
            SCOPED_TRACE(std::string(strsignal(signal)) + (unnamed ? "" : ", no unnamed files"));
            WriteBytes(out_, kOldTable);
            packtest::ProcessOptions options = Hooked(setup_, "block", dir_ / "stderr");
            options.environment.push_back("READ_HOOK_READY=" + ready.string());
            if (!unnamed)
                options.environment.push_back("READ_HOOK_NO_TMPFILE=1");
            packtest::Process run = RunHooked({"table", "-o", out_.string(), setup_.string()}, options);
            // Blocks until the tool is inside the read.
            int fd = open(ready.c_str(), O_RDONLY);
            char byte;
            ASSERT_EQ(read(fd, &byte, 1), 1);
            close(fd);
            std::vector<std::string> meanwhile = Listing(outDir_);
            EXPECT_EQ(meanwhile.size(), unnamed ? 1u : 2u);
            run.Signal(signal);
            EXPECT_EQ(run.Wait(), 128 + signal);
            EXPECT_EQ(Listing(outDir_), Names{"table.bin"});
            EXPECT_EQ(ReadBytes(out_), kOldTable);
        }
}

// Whether a process of this ID, or of this process group when group is set, is alive; a zombie
// that no one reaps is not.
bool Alive(long id, bool group)
{
    for (const auto &item : fs::directory_iterator("/proc")) {
        std::string name = item.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string stat; // empty for a process gone meanwhile
        std::getline(std::ifstream(item.path() / "stat"), stat);
        size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        long parent = 0, processGroup = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &state, &parent, &processGroup) == 3 &&
            (group ? processGroup : std::stol(name)) == id && state != 'Z')
            return true;
    }
    return false;
}

// A pack stopped while its --sign-command runs: the signal is passed to the command's process
// group, and pack ends by it once the group is gone, leaving nothing beside OUT, not even what
// the command would have signed later; a command that ignores the signal is killed.
TEST_F(PackFaults, StopWhileSigningEndsTheCommandFirst)
{
    fs::path ready = dir_ / "ready", late = dir_ / "signed late";
    ASSERT_EQ(mkfifo(ready.c_str(), 0600), 0);
    struct Case {
        const char *name;
        int signal;
        std::string first; // of the command
    } cases[] = {
        {"SIGINT", SIGINT, ""},
        {"SIGTERM", SIGTERM, ""},
        {"SIGHUP", SIGHUP, ""},
        {"SIGTERM, which the command ignores", SIGTERM, "trap '' INT TERM HUP; "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string command = c.first + "echo $$ >'" + ready.string() + "'; sleep 30; echo signed >{}; echo >'" +
                              late.string() + "'";
        packtest::ProcessOptions options;
        options.err = dir_ / "stderr";
        packtest::Process run({packtest::BuildFile("launcher-pack").string(), "pack", "--sign-command", command, "-o",
                               (outDir_ / "setup-launcher.exe").string(), packtest::BuildFile("demo/setup.exe").string()},
                              options);
        // The shell's process ID, which is its group's.
        long shell = 0;
        std::ifstream(ready) >> shell;
        ASSERT_NE(shell, 0) << ReadBytes(options.err);
        run.Signal(c.signal);
        EXPECT_EQ(run.Wait(), 128 + c.signal);
        EXPECT_FALSE(Alive(shell, true)) << "pack ended before the command's group";
        // Whatever pack did, once the shell is gone it writes nothing more.
        while (Alive(shell, false))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(Listing(outDir_).empty());
        EXPECT_FALSE(fs::exists(late));
    }
}

// What a sign command leaves running is ended with it, before pack checks the file, which it
// could change later.
TEST_F(PackFaults, WhatTheSignCommandLeavesRunningEndsWithIt)
{
    fs::path shellId = dir_ / "shell", leftId = dir_ / "left", late = dir_ / "signed late";
    std::string command = "echo $$ >'" + shellId.string() + "'; sh -c 'echo $$ >\"$0\"; sleep 30; echo signed >\"$1\"; "
                          "echo >\"$2\"' '" + leftId.string() + "' {} '" + late.string() + "' 2>/dev/null &";
    RunResult run = packtest::RunPack({"pack", "--sign-command", command, "-o", (outDir_ / "setup-launcher.exe").string(),
                                       packtest::BuildFile("demo/setup.exe").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("left the launcher unsigned"));
    EXPECT_FALSE(Alive(std::stol(ReadBytes(shellId)), true)) << "pack ended before the command's group";
    // Killed before it could say who it is, or else once it is gone it writes nothing more.
    std::string left = fs::exists(leftId) ? ReadBytes(leftId) : "";
    while (!left.empty() && Alive(std::stol(left), false))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(Listing(outDir_).empty());
    EXPECT_FALSE(fs::exists(late));
}

// A sign command whose end cannot be learnt (waitpid fails) has failed, whatever its status was.
TEST_F(PackFaults, SignCommandWhoseEndIsLostFails)
{
    packtest::ProcessOptions options = Hooked("", "", dir_ / "stderr");
    options.environment.push_back("READ_HOOK_WAITPID_ERROR=1");
    fs::path out = outDir_ / "setup-launcher.exe";
    EXPECT_EQ(RunHooked({"pack", "--sign-command", "exit 0", "-o", out.string(),
                         packtest::BuildFile("demo/setup.exe").string()},
                        options)
                  .Wait(),
              1);
    EXPECT_THAT(ReadBytes(options.err),
                HasSubstr(out.string() + ": --sign-command: cannot learn how sh ended: No child processes"));
    EXPECT_TRUE(Listing(outDir_).empty());
}

// The same pack, not stopped, writes OUT with the mode a new file gets under the umask, unnamed or not.
TEST_F(PackFaults, OutputGetsTheModeOfANewFile)
{
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "no unnamed files");
        fs::remove(out_);
        packtest::ProcessOptions options = Hooked(dir_ / "none", "", dir_ / "stderr");
        if (!unnamed)
            options.environment.push_back("READ_HOOK_NO_TMPFILE=1");
        mode_t mask = umask(022);
        int status = RunHooked({"table", "-o", out_.string(), setup_.string()}, options).Wait();
        umask(mask);
        EXPECT_EQ(status, 0) << ReadBytes(options.err);
        EXPECT_EQ(Listing(outDir_), Names{"table.bin"});
        struct stat written;
        ASSERT_EQ(stat(out_.c_str(), &written), 0);
        EXPECT_EQ(written.st_mode & 07777, 0644u);
    }
}

TEST_F(PackFaults, OutputThatIsTheStubIsRefused)
{
    fs::path stub = dir_ / "stub.exe", link = dir_ / "link.exe";
    fs::copy_file(packtest::BuildFile("launcher-stub.exe"), stub);
    fs::create_hard_link(stub, link);
    std::string bytes = ReadBytes(stub);
    for (const fs::path &out : {dir_ / "." / "stub.exe", link}) {
        SCOPED_TRACE(out.string());
        RunResult result = packtest::RunPack(
            {"pack", "--stub", stub.string(), "-o", out.string(), packtest::BuildFile("demo").string()});
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, HasSubstr(out.string() + ": is also an input (" + stub.string()));
        EXPECT_EQ(ReadBytes(stub), bytes);
        EXPECT_EQ(Listing(dir_), (Names{"link.exe", "out", "setup.exe", "stub.exe"}));
    }
}

// The same message whichever command reads it, the stub's reader included.
TEST_F(PackFaults, FifoAsStubOrToListOrExtractIsRefusedAtOnce)
{
    fs::path fifo = dir_ / "launcher.exe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::vector<std::vector<std::string>> runs = {
        {"list", fifo.string()},
        {"extract", "-C", outDir_.string(), fifo.string()},
        {"pack", "--stub", fifo.string(), "-o", (outDir_ / "out.exe").string(), setup_.string()}};
    for (const auto &args : runs) {
        SCOPED_TRACE(args[0]);
        packtest::ProcessOptions options;
        options.err = dir_ / "stderr";
        options.timeoutSeconds = 10;
        std::vector<std::string> argv{packtest::BuildFile("launcher-pack").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        EXPECT_EQ(packtest::Process(argv, options).Wait(), 1);
        EXPECT_THAT(ReadBytes(options.err), HasSubstr(fifo.string() + ": is a FIFO, not a regular file"));
        EXPECT_TRUE(Listing(outDir_).empty());
    }
}

// A crafted stub or launcher names its section in the message, its control characters
// escaped: they neither drive the terminal nor break the line.
TEST_F(PackFaults, CraftedSectionNameIsShownEscaped)
{
    fs::path evil = dir_ / "evil.exe";
    WriteBytes(evil, packtest::StubCutInSectionNamed("\x1b[31m\a\n"));
    const std::vector<std::vector<std::string>> runs = {
        {"pack", "--stub", evil.string(), "-o", (outDir_ / "out.exe").string(), setup_.string()},
        {"list", evil.string()}};
    for (const auto &args : runs) {
        SCOPED_TRACE(args[0]);
        RunResult result = packtest::RunPack(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, HasSubstr(evil.string() + ": truncated: section \\x1b[31m\\x07\\n ends at"));
        EXPECT_EQ(result.err.find_first_of("\x1b\a"), std::string::npos);
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
        EXPECT_TRUE(result.out.empty());
        EXPECT_TRUE(Listing(outDir_).empty());
    }
}

TEST_F(PackFaults, SameFileTwiceIsRefused)
{
    fs::path inputDir = dir_ / "payload";
    fs::create_directory(inputDir);
    fs::path inner = inputDir / "setup.exe";
    WriteBytes(inner, kSetup);
    fs::path upper = dir_ / "SETUP.EXE";
    fs::create_hard_link(setup_, upper);
    const std::vector<std::vector<fs::path>> cases = {
        {setup_, setup_},
        {inputDir, inner},
        {inputDir, inputDir},
        {setup_, upper},
    };
    for (const auto &inputs : cases) {
        SCOPED_TRACE(inputs[0].string() + " and " + inputs[1].string());
        RunResult result = Table(out_, inputs);
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, HasSubstr("is given twice"));
        EXPECT_TRUE(Listing(outDir_).empty());
    }
}

} // namespace
