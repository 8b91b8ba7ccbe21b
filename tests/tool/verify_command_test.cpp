// launcher-pack verify: a launcher, signed or not, or a raw table, against the files it should
// hold, with a line for each difference and pack's refusals of the inputs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pack_tool.h"
#include "signer.h"

using namespace packtest;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// Runs the pack tool's verify command on launchers and raw tables built from scratch files, and
// checks its exit status and the lines it prints. SetUp fills dist_ with a real program and four
// small text files. A test then packs them with Make, may rewrite or add files in dist_ or name
// them in another order, and calls Run to compare the packed result with the inputs as they are
// now. What was packed keeps the old bytes, so any edit must come after Make to show as a
// difference.
class Verify : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dist_);
        fs::copy_file(BuildFile("demo/setup.exe"), dist_ / "setup.exe");
        // The names are all five characters long, so every file has 15 bytes, as "the file a.txt"
        // and its newline do. The sizes expected below rest on this.
        for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt"})
            WriteBytes(dist_ / name, std::string("the file ") + name + "\n");
    }

    // The files of dist_ by name, in this order.
    std::vector<std::string> Inputs(const std::vector<std::string> &names) const
    {
        std::vector<std::string> paths;
        for (const auto &name : names)
            paths.push_back((dist_ / name).string());
        return paths;
    }

    // Builds a command line such as pack -o out inputs, and returns the output's path. The output
    // goes in dir_, beside dist_, so giving dist_ as a folder does not take it in as an input. A
    // failed run is reported but does not stop the test, because gtest's ASSERT macros need a
    // function that returns void.
    fs::path Make(const std::string &command, const std::string &name, std::vector<std::string> args)
    {
        fs::path out = dir_ / name;
        args.insert(args.begin(), {command, "-o", out.string()});
        RunResult run = RunPack(args);
        EXPECT_EQ(run.status, 0) << run.err;
        return out;
    }

    // Puts the arguments in the order verify, options, launcher, inputs. The status is left to the
    // caller, since many tests expect a failure.
    RunResult Run(const fs::path &launcher, std::vector<std::string> inputs, std::vector<std::string> options = {})
    {
        options.insert(options.begin(), "verify");
        options.push_back(launcher.string());
        options.insert(options.end(), inputs.begin(), inputs.end());
        return RunPack(options);
    }

    // Must stay declared before dist_, whose initializer uses it: members are initialized in order
    // of declaration.
    ScratchDir dir_;
    fs::path dist_ = dir_ / "dist";
    // This order becomes the order of the table's entries, counted from 1: setup.exe is entry 1,
    // c.txt entry 4 and d.txt entry 5.
    const std::vector<std::string> kAll{"setup.exe", "a.txt", "b.txt", "c.txt", "d.txt"};
};

TEST_F(Verify, SameInputsPassForALauncherASignedOneAndARawTable)
{
    fs::path launcher = Make("pack", "launcher.exe", Inputs(kAll));
    Signer signer(dir_.Path());
    signer.Sign(launcher, dir_ / "signed.exe");
    fs::path table = Make("table", "table.bin", Inputs(kAll));
    for (const fs::path &file : {launcher, dir_ / "signed.exe", table}) {
        RunResult run = Run(file, Inputs(kAll));
        EXPECT_EQ(run.status, 0) << run.err;
        // The signed launcher's signature is checked too.
        std::string signature = file == dir_ / "signed.exe" ? "signature: intact, signed by Throwaway test publisher\n" : "";
        // The whole output is compared, so an empty signature also proves that the unsigned
        // launcher and the raw table get no signature line.
        EXPECT_EQ(run.out, file.string() + " holds exactly the 5 files of the inputs\n" + signature);
        EXPECT_THAT(run.err, IsEmpty());
    }
    // A folder stands for its files, sorted by name, as for pack.
    fs::create_directories(dir_ / "only");
    fs::copy_file(dist_ / "setup.exe", dir_ / "only" / "setup.exe");
    fs::path one = Make("pack", "one.exe", {(dir_ / "only").string()});
    RunResult run = Run(one, {(dir_ / "only").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, one.string() + " holds exactly the 1 file of the inputs\n");
}

TEST_F(Verify, SaysEachDifferenceInTableOrder)
{
    fs::path launcher = Make("pack", "launcher.exe", Inputs(kAll));
    WriteBytes(dist_ / "a.txt", "longer than it was\n");
    // Only the case of one letter changes, so the size stays 15 bytes and the difference can be
    // found only in the contents.
    WriteBytes(dist_ / "b.txt", "the file B.txt\n"); // the same size
    WriteBytes(dist_ / "e.txt", "new\n");
    // c.txt is left out, so the launcher has it as extra; e.txt was never packed, so it is
    // missing. The unchanged setup.exe and d.txt get no line.
    RunResult changed = Run(launcher, Inputs({"setup.exe", "a.txt", "b.txt", "d.txt", "e.txt"}));
    EXPECT_EQ(changed.status, 1) << changed.err;
    EXPECT_EQ(changed.out, "differs a.txt: 15 \u2192 19 bytes\n"
                           "differs b.txt: same size, other bytes\n"
                           "extra c.txt\n"
                           "missing e.txt\n");
    // Packed after the edits above, so the table holds the new a.txt and b.txt and the next run
    // differs in order alone.
    fs::path table = Make("table", "table.bin", Inputs(kAll));
    RunResult swapped = Run(table, Inputs({"setup.exe", "a.txt", "b.txt", "d.txt", "c.txt"}));
    EXPECT_EQ(swapped.status, 1) << swapped.err;
    EXPECT_EQ(swapped.out, "order: d.txt is entry 5, the inputs make it entry 4\n"
                           "order: c.txt is entry 4, the inputs make it entry 5\n");
    // An entry dropped or added moves the others, which stay in order.
    RunResult shifted = Run(table, Inputs({"setup.exe", "b.txt", "c.txt", "d.txt"}));
    // b.txt moves from entry 3 to entry 2, yet gets no order line because b, c and d still follow
    // one another.
    EXPECT_EQ(shifted.out, "extra a.txt\n");
}

// Names are matched by name, not by place: a folder of other names gives a line for each.
TEST_F(Verify, AFolderOfOtherNames)
{
    fs::path packed = dir_ / "packed", other = dir_ / "other";
    std::string expected;
    for (const fs::path &folder : {packed, other}) {
        fs::create_directories(folder);
        fs::copy_file(dist_ / "setup.exe", folder / "setup.exe");
        for (int i = 0; i < 2000; i++) {
            // Starting at 10000 keeps the numbers five digits long, so sorting by name gives the
            // same order as counting. The packed folder comes first in the loop, which puts its
            // 2000 extra lines before the 2000 missing ones.
            std::string name = (folder == packed ? "a" : "b") + std::to_string(10000 + i) + ".txt";
            WriteBytes(folder / name, name);
            expected += (folder == packed ? "extra " : "missing ") + name + "\n";
        }
    }
    fs::path launcher = Make("pack", "launcher.exe", {packed.string()});
    RunResult run = Run(launcher, {other.string()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, expected);
}

TEST_F(Verify, NamesInACodePage)
{
    const std::string french = "donn\xc3\xa9" "es.txt"; // données.txt
    WriteBytes(dist_ / french, "des données\n");
    fs::path launcher = Make("pack", "launcher.exe", {"--codepage", "1252", dist_.string()});
    RunResult same = Run(launcher, {dist_.string()}, {"--codepage", "1252"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_THAT(same.out, HasSubstr("holds exactly the 6 files of the inputs"));
    WriteBytes(dist_ / french, "d'autres données\n");
    RunResult differs = Run(launcher, {dist_.string()}, {"--codepage", "1252"});
    EXPECT_EQ(differs.out, "differs " + french + ": 13 \u2192 18 bytes\n");
    // Without --codepage, in the one the launcher records; a raw table records none, so the name
    // is refused as pack refuses it.
    RunResult recorded = Run(launcher, {dist_.string()});
    EXPECT_EQ(recorded.out, "differs " + french + ": 13 \u2192 18 bytes\n");
    EXPECT_THAT(recorded.err, HasSubstr("note: names read in code page 1252 (Western European)"));
    fs::path table = Make("table", "launcher.table", {"--codepage", "1252", dist_.string()});
    RunResult refused = Run(table, {dist_.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr(french + ": the name is not ASCII"));
    EXPECT_THAT(refused.out, IsEmpty());
}

TEST_F(Verify, RefusesWhatPackRefusesAndLaunchersWithoutOneTable)
{
    fs::path launcher = Make("pack", "launcher.exe", Inputs(kAll));
    fs::create_directories(dir_ / "script");
    // The name is right but the contents do not begin with MZ, so only the check of the contents
    // can refuse it.
    WriteBytes(dir_ / "script" / "setup.exe", "@echo off\r\n");
    WriteBytes(dir_ / "CON.txt", "a device\n");
    // One refused run: what labels a failed check, and err is a part of the message that must
    // appear.
    struct Case {
        const char *what;
        fs::path file;
        std::vector<std::string> inputs;
        std::string err;
    } cases[] = {
        {"no setup.exe", launcher, Inputs({"a.txt"}), "no input is named setup.exe"},
        {"a device name", launcher, {(dist_ / "setup.exe").string(), (dir_ / "CON.txt").string()},
         "CON.txt: the name is a Windows device name"},
        {"a setup.exe that is no program", launcher, {(dir_ / "script" / "setup.exe").string()},
         "not a Windows executable (no MZ header)"},
        {"the same name twice", launcher, Inputs({"setup.exe", "setup.exe"}), "setup.exe: is given twice"},
        {"no table", BuildFile("launcher-stub.exe"), Inputs(kAll), "holds no file table"},
        {"tables in two languages", BuildFile("language-launchers/two-tables.exe"), Inputs(kAll),
         "holds a file table in each of the languages"},
    };
    for (const Case &c : cases) {
        RunResult run = Run(c.file, c.inputs);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_THAT(run.err, HasSubstr(c.err)) << c.what;
        EXPECT_THAT(run.out, IsEmpty()) << c.what;
    }
    // Giving no inputs at all ends with status 2, apart from the 1 of refused inputs and of
    // differences.
    EXPECT_EQ(Run(launcher, {}).status, 2);
}

} // namespace
