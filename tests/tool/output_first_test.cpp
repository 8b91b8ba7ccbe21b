// Errors before work: a wrong OUT is found before any input is read or judged, a name too long
// says what to do, and a usage error is two short lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "pack_tool.h"

using namespace packtest;
using testing::HasSubstr;

namespace {

// Runs the pack tool with a faulty OUT, an overlong name or a malformed command line, and judges
// it by exit status and stderr. The fixture lays out a dist folder that pack could not accept as
// it stands, because one name is not ASCII, beside an icon file that is no icon. The test of wrong
// OUTs needs those faults left in place, since they show which check comes first. The tests that
// must get past them remove the file or pass a code page. Status 1 stands for a refused job and
// status 2 for a usage error.
class OutputFirst : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dist_);
        fs::copy_file(BuildFile("demo/setup.exe"), dist_ / "setup.exe");
        // An input pack would refuse, once it judged it: the OUT's fault must come first.
        WriteBytes(dist_ / "donn\xc3\xa9" "es.txt", "not ASCII, and no --codepage");
        WriteBytes(dir_ / "brand.ico", "no icon at all");
        fs::create_directories(out_);
    }

    // Must stay declared before dist_ and out_: members are initialized in declaration order, and
    // both paths are built from it.
    ScratchDir dir_;
    fs::path dist_ = dir_ / "dist";
    fs::path out_ = dir_ / "out";
};

TEST_F(OutputFirst, AWrongOutIsFoundBeforeTheInputs)
{
    fs::create_directories(dir_ / "folder.exe");
    // An ordinary empty file, so that dir_/file/my.exe has a parent that exists but is not a
    // folder.
    WriteBytes(dir_ / "file", "");
    std::string stub = BuildFile("launcher-stub.exe").string(), icon = (dir_ / "brand.ico").string();
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"a folder that does not exist", {"pack", "-o", (out_ / "none/my.exe").string(), dist_.string()},
         (out_ / "none/my.exe").string() + ": the folder " + (out_ / "none").string() + " does not exist"},
        {"a file for a folder", {"pack", "-o", (dir_ / "file/my.exe").string(), dist_.string()},
         (dir_ / "file").string() + " is not a folder"},
        {"a folder", {"pack", "-o", (dir_ / "folder.exe").string(), dist_.string()},
         (dir_ / "folder.exe").string() + ": is a directory"},
        {"a file of a folder input", {"pack", "-o", (dist_ / "setup.exe").string(), dist_.string()},
         (dist_ / "setup.exe").string() + ": is also an input"},
        {"the stub", {"pack", "--stub", stub, "-o", stub, dist_.string()}, stub + ": is also an input"},
        {"a branding file", {"pack", "--icon", icon, "-o", icon, dist_.string()}, icon + ": is also an input"},
        {"table's OUT", {"table", "-o", (out_ / "none/t.bin").string(), dist_.string()}, "does not exist"},
        {"sbom's OUT", {"sbom", "-o", (out_ / "none/s.json").string(), BuildFile("launcher.exe").string()},
         "does not exist"},
    };
    for (const Case &c : cases) {
        RunResult run = RunPack(c.args);
        EXPECT_EQ(run.status, 1) << c.what;
        // One line, the OUT's: no finding about setup.exe, no word on the inputs' names.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ":\n" << run.err;
        EXPECT_THAT(run.err, testing::StartsWith("launcher-pack: ")) << c.what;
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.what;
    }
    // The refused runs must leave nothing behind, neither in the folder meant for output nor in
    // the folder that was itself named as OUT.
    EXPECT_THAT(Listing(out_), testing::IsEmpty());
    EXPECT_THAT(Listing(dir_ / "folder.exe"), testing::IsEmpty());
}

TEST_F(OutputFirst, AnOutWithoutExeIsNoted)
{
    fs::remove(dist_ / "donn\xc3\xa9" "es.txt");
    for (const char *name : {"my-setup", "my-setup.EXE"}) {
        RunResult pack = RunPack({"pack", "-o", (out_ / name).string(), dist_.string()});
        EXPECT_EQ(pack.status, 0) << pack.err;
        EXPECT_TRUE(fs::exists(out_ / name));
        // Compares two truths, so the note must appear for my-setup and must be absent for
        // my-setup.EXE: the ending counts in either case.
        EXPECT_EQ(pack.err.find("does not end in .exe") != std::string::npos, name == std::string("my-setup"))
            << pack.err;
    }
    EXPECT_THAT(RunPack({"pack", "-o", (out_ / "my-setup").string(), dist_.string()}).err,
                HasSubstr("my-setup does not end in .exe, by which Windows tells a program; name it my-setup.exe"));
}

TEST_F(OutputFirst, ANameTooLongSaysWhichAndWhatToDo)
{
    // Forty letters and ".txt" make 44 bytes, 13 over the limit of 31. Code page 1252 lets the
    // accented file name through, which leaves the length as the fault reported.
    std::string name(40, 'n');
    WriteBytes(dist_ / (name + ".txt"), "");
    RunResult pack = RunPack({"pack", "--codepage", "1252", "-o", (out_ / "my.exe").string(), dist_.string()});
    EXPECT_EQ(pack.status, 1);
    EXPECT_THAT(pack.err, HasSubstr("the name " + name + ".txt is 44 bytes long in code page 1252; a launcher's "
                                    "names hold at most 31 bytes: rename the file to a shorter name"));
}

// Each line's columns: one for each character, as the messages are UTF-8.
size_t Columns(const std::string &line)
{
    // A UTF-8 continuation byte has the form 10xxxxxx, so masking it with 0xc0 gives 0x80 and it
    // is skipped. An accented e, bytes c3 a9, thus counts as one column.
    return std::count_if(line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; });
}

TEST_F(OutputFirst, AUsageErrorIsTwoShortLines)
{
    // Longer than a whole line may be, so a message that repeated the argument in full would break
    // the limit of 79 columns.
    std::string longest(200, 'x');
    const std::vector<std::vector<std::string>> cases = {
        {"pack", "--bogus", dist_.string()},
        {"pack", dist_.string()},
        {"pack", "-o", "my.exe"},
        {"pack", "--" + longest, "-o", "my.exe", dist_.string()},
        {"pack", "-o", "a.exe", "-o", "b.exe", dist_.string()},
        {"table", "--codepage", longest, "-o", "t.bin", dist_.string()},
        {"extract", "--codepage", "65001", "-C", "x", "my.exe"},
        {"list"},
        {"verify", "--signer"},
        {"sbom", "a.exe", "b.exe"},
    };
    for (const std::vector<std::string> &args : cases) {
        RunResult run = RunPack(args);
        SCOPED_TRACE(run.err);
        EXPECT_EQ(run.status, 2);
        std::vector<std::string> lines;
        std::istringstream err(run.err);
        for (std::string line; std::getline(err, line);)
            lines.push_back(line);
        // An ASSERT, because the next lines index the first two elements.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_THAT(lines[0], testing::StartsWith("launcher-pack " + args[0] + ": "));
        EXPECT_THAT(lines[1], testing::StartsWith("usage: launcher-pack " + args[0] + " "));
        EXPECT_THAT(lines[1], testing::EndsWith("(--help for more)"));
        for (const std::string &line : lines)
            EXPECT_LE(Columns(line), 79u) << line;
    }
}

} // namespace
