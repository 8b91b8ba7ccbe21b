// What launcher-pack packs is what the launcher writes: a directory's other items and names
// it cannot write as given are refused, names are packed, listed and extracted in the
// customers' code page, and a table in another language is found and replaced.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "pack_tool.h"
#include "refusals.h"
#include "wrestool.h"

using namespace packtest;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

namespace {

// The literal is split after \xa9 because a hex escape takes in as many hex digits as follow:
// unsplit, the e of "es" would join it.
const char kDonnees[] = "donn\xc3\xa9" "es.txt"; // données.txt, as the host names it

// Gives a test a scratch folder with a payload in dist_, holding setup.exe until the test adds
// more, and an empty out_ for what the tool writes. Output stays outside dist_, so a later pack of
// the same folder does not take it in as payload.
class Names : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dist_);
        fs::create_directories(out_);
        // A real Windows program: pack refuses a setup.exe that could never start.
        fs::copy_file(BuildFile("demo/setup.exe"), dist_ / "setup.exe");
    }

    // The entries' names as list shows them.
    static std::vector<std::string> Listed(const RunResult &list)
    {
        // An entry line has the size right-aligned in ten columns, two spaces, then the name: "
        // 4  data.dat" cut at column 12 gives "data.dat". The loop ends at the first line holding
        // " bytes", so a payload name with that text in it would end the list early. Lines that
        // begin with twelve spaces have no size and are skipped. The order is that of the output,
        // so callers compare order as well as names.
        std::vector<std::string> names;
        std::istringstream lines(list.out);
        for (std::string line; std::getline(lines, line) && line.find(" bytes") == std::string::npos;)
            if (line.rfind("            ", 0) != 0) // not an image's signature
                names.push_back(line.substr(12));
        return names;
    }

    std::string Stub() const { return BuildFile("launcher-stub.exe").string(); }
    fs::path Languages(const std::string &name) const { return BuildFile("language-launchers/" + name); }

    // dir_ must stay declared ahead of dist_ and out_: members are initialised in order of
    // declaration, and both paths are built from it.
    ScratchDir dir_;
    fs::path dist_ = dir_ / "dist";
    fs::path out_ = dir_ / "out";
};

// A socket file at path, as a service leaves one behind.
void MakeSocket(const fs::path &path)
{
    // bind is what creates the file, and closing the descriptor does not remove it, so the socket
    // is still there when the tool runs.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array. The strict comparison leaves room for the terminating zero,
    // which copy does not write but the zeroed address already holds.
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    close(fd);
}

// Runs both pack and table on a folder spoiled in one way per case, since both commands take the
// folder's files and must refuse alike.
TEST_F(Names, RefusesWhatTheLauncherWouldNotWriteAsGivenLeavingNoOutput)
{
    struct Case {
        const char *what;
        // Adds the offending item to a dist that already holds a valid setup.exe, so the refusal
        // can be put down to that item. It returns void, which the ASSERT macros inside some of
        // the lambdas require.
        std::function<void(const fs::path &dist)> make;
        std::vector<std::string> options;
        std::string path; // in dist, named by the message
        // The start of the message after the path; what follows it is left open, such as the other
        // file's path in a collision.
        const char *message;
        int status = 1;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path &d) {
             fs::create_directory(d / "data");
             WriteBytes(d / "data" / "x.cab", "cab");
         }, {}, "data",
         "a folder: the launcher writes one flat folder; give its files by name or flatten it"},
        {"a symlink to a folder", [](const fs::path &d) { fs::create_directory_symlink("/tmp", d / "tmp"); }, {},
         "tmp", "a symlink to a folder: the launcher writes one flat folder"},
        {"a dangling symlink", [](const fs::path &d) { fs::create_symlink(d / "gone", d / "link"); }, {}, "link",
         "a dangling symlink"},
        // Packing must not open it: a reader would wait for a writer for ever.
        {"a FIFO", [](const fs::path &d) { ASSERT_EQ(mkfifo((d / "pipe").c_str(), 0644), 0); }, {}, "pipe",
         "a FIFO: not a regular file"},
        {"a socket", [](const fs::path &d) { MakeSocket(d / "sock"); }, {}, "sock", "a socket: not a regular file"},
        {"a name beyond ASCII, no code page", [](const fs::path &d) { WriteBytes(d / kDonnees, "x"); }, {},
         kDonnees, "the name is not ASCII"},
        {"a name the code page cannot hold", [](const fs::path &d) { WriteBytes(d / kDonnees, "x"); },
         {"--codepage", "932"}, kDonnees, "the name is no UTF-8 text that code page 932 holds exactly"},
        {"names the same on Windows", [](const fs::path &d) {
             // Two files to the host, whose names differ in case alone: \xc3\xa9 is é and \xc3\x89
             // is É. The collision shows only if case is folded beyond ASCII, and the message is
             // expected to open with the lower-case name.
             WriteBytes(d / kDonnees, "x");
             WriteBytes(d / "DONN\xc3\x89" "ES.TXT", "y");
         },
         {"--codepage", "1252"}, kDonnees, "the name is the same on Windows as that of"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder per case, or the item of one case would still be there to refuse the next.
        ScratchDir scratch;
        fs::path dist = scratch / "dist";
        fs::create_directories(dist);
        fs::copy_file(BuildFile("demo/setup.exe"), dist / "setup.exe");
        c.make(dist);
        for (const char *command : {"pack", "table"}) {
            SCOPED_TRACE(command);
            std::vector<std::string> args{command, "-o", (out_ / "out.exe").string()};
            args.insert(args.end(), c.options.begin(), c.options.end());
            // The folder goes last, after the case's options, as the operand of the command.
            args.push_back(dist.string());
            ExpectRefused(args, c.status,
                          testing::StartsWith("launcher-pack: " + (dist / c.path).string() + ": " + c.message), out_);
        }
    }
    // dist_ holds nothing but setup.exe here, so the option alone is at fault. 65001 is UTF-8, and
    // a bad option ends with status 2 where a bad payload ends with 1.
    RunResult unknown = RunPack({"pack", "--codepage", "65001", "-o", (out_ / "out.exe").string(), dist_.string()});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_THAT(unknown.err, HasSubstr("--codepage 65001: no ANSI code page (--help lists them)"));
}

// A message about a file deep in a long folder keeps the file's name, and two files that
// collide from two such folders are told apart where they differ.
TEST_F(Names, LongPathsKeepTheirNamesInMessages)
{
    // One folder name of 129 characters makes the path long enough to be shortened in messages,
    // with more folders beneath it that may be dropped.
    fs::path deep = dir_ / (std::string(129, 'c')) / "release" / "payload";
    fs::create_directories(deep);
    fs::copy_file(dist_ / "setup.exe", deep / "setup.exe");
    // Windows reserves AUX whatever extension follows, so aux.txt is refused for its name although
    // the host can write it.
    WriteBytes(deep / "aux.txt", "a device name");
    RunResult device = RunPack({"pack", "-o", (out_ / "out.exe").string(), deep.string()});
    EXPECT_EQ(device.status, 1);
    // MatchesRegex must match the whole text: the start of the path, an ellipsis within the run of
    // c, then the file's name, with release/payload gone and a single line in all.
    EXPECT_THAT(device.err, testing::MatchesRegex(u8"launcher-pack: /tmp/[^ ]*c…/aux.txt: the name is a Windows device name\n"));

    // The two paths differ in the folder just above the file and in the case of the name, so a
    // message that kept the file name alone could not tell the folders apart.
    fs::path first = dir_ / std::string(129, 'c') / "build-1" / "readme.txt";
    fs::path second = dir_ / std::string(129, 'c') / "build-2" / "README.TXT";
    for (const fs::path &path : {first, second}) {
        fs::create_directories(path.parent_path());
        WriteBytes(path, "read me");
    }
    // setup.exe is given as a file, not by its folder, because aux.txt beside it would be refused
    // as well.
    RunResult collision = RunPack({"pack", "-o", (out_ / "out.exe").string(), (deep / "setup.exe").string(),
                                   first.string(), second.string()});
    EXPECT_EQ(collision.status, 1);
    EXPECT_THAT(collision.err, HasSubstr(u8"…/build-2/README.TXT: the name is the same on Windows as that of "));
    EXPECT_THAT(collision.err, HasSubstr(u8"…/build-1/readme.txt\n"));
}

TEST_F(Names, ADirectoryPacksTheFileASymlinkNames)
{
    WriteBytes(dir_ / "elsewhere.dat", "data");
    fs::create_symlink(dir_ / "elsewhere.dat", dist_ / "data.dat");
    ASSERT_EQ(RunPack({"table", "-o", (out_ / "table.bin").string(), dist_.string()}).status, 0);
    RunResult list = RunPack({"list", (out_ / "table.bin").string()});
    // The size is that of the target's four bytes, and the name is the link's, not elsewhere.dat.
    EXPECT_THAT(list.out, HasSubstr("         4  data.dat\n"));
}

// bytes with its one copy of from replaced by to, of the same length: a crafted launcher.
std::string Patched(std::string bytes, const std::string &from, const std::string &to)
{
    // Equal lengths keep every offset in the image valid. A second copy of from is reported
    // because the patch might then change the wrong one; if there is none, the bytes come back
    // unchanged and the test goes on to fail.
    size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(bytes.find(from, at + 1), std::string::npos) << from << " is in the launcher more than once";
    return at == std::string::npos ? bytes : bytes.replace(at, to.size(), to);
}

// Packs once in code page 1252, then reads the same launcher with its record, with --codepage
// given against it, with the record hidden and with the record spoiled.
TEST_F(Names, ListAndExtractShowTheNamesOfTheCodePagePacked)
{
    WriteBytes(dist_ / kDonnees, "les données");
    fs::path exe = out_ / "fr.exe";
    RunResult pack = RunPack({"pack", "--stub", Stub(), "--codepage", "1252", "-o", exe.string(), dist_.string()});
    ASSERT_EQ(pack.status, 0) << pack.err;

    // The code page recorded at pack time, and where it came from.
    RunResult list = RunPack({"list", exe.string()});
    EXPECT_EQ(Listed(list), (std::vector<std::string>{kDonnees, "setup.exe"}));
    EXPECT_THAT(list.err, HasSubstr("note: names read in code page 1252 (Western European), as " + exe.string() +
                                    " records they were packed"));
    // --codepage still decides: read in another code page, the same bytes stand for another name.
    RunResult cyrillic = RunPack({"list", "--codepage", "1251", exe.string()});
    // In code page 1252 é is the byte 0xe9, and in 1251 that byte is й, \xd0\xb9 in UTF-8.
    EXPECT_EQ(Listed(cyrillic), (std::vector<std::string>{"donn\xd0\xb9" "es.txt", "setup.exe"}));
    EXPECT_THAT(cyrillic.err, Not(HasSubstr("records")));
    // No --codepage is given here or to verify and sbom below, so the host's name can come back
    // only through the record.
    RunResult extract = RunPack({"extract", exe.string(), "-C", (dir_ / "fr").string()});
    ASSERT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(Listing(dir_ / "fr"), (std::vector<std::string>{kDonnees, "setup.exe"}));
    EXPECT_EQ(ReadBytes(dir_ / "fr" / kDonnees), "les données");
    RunResult verify = RunPack({"verify", exe.string(), dist_.string()});
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    RunResult sbom = RunPack({"sbom", exe.string()});
    EXPECT_THAT(sbom.out, HasSubstr(std::string("\"name\": \"") + kDonnees + "\""));

    // A launcher without the record, as one packed before it was kept: names as before.
    fs::path old = out_ / "old.exe";
    // The resource's type name is stored in UTF-16, two bytes a letter. The length 16 is given
    // because the string would otherwise end at its first zero byte. Changing the last letter
    // hides the record and leaves the table as it was.
    WriteBytes(old, Patched(ReadBytes(exe), std::string("C\0O\0D\0E\0P\0A\0G\0E\0", 16),
                            std::string("C\0O\0D\0E\0P\0A\0G\0X\0", 16)));
    // Without a code page list still succeeds and shows the byte 0xe9 as \xe9, whereas extract,
    // which has to create a file of that name, refuses below.
    EXPECT_EQ(Listed(RunPack({"list", old.string()})), (std::vector<std::string>{"donn\\xe9es.txt", "setup.exe"}));
    RunResult ascii = RunPack({"extract", old.string(), "-C", (dir_ / "plain").string()});
    EXPECT_EQ(ascii.status, 1);
    EXPECT_THAT(ascii.err, HasSubstr(old.string() + ": entry 1 (donn\\xe9es.txt): the name is not ASCII"));
    EXPECT_THAT(ascii.err, HasSubstr("--codepage"));
    // The refusal comes before the target folder is made, so nothing is left half extracted.
    EXPECT_FALSE(fs::exists(dir_ / "plain"));
    EXPECT_EQ(Listed(RunPack({"list", "--codepage", "1252", old.string()})),
              (std::vector<std::string>{kDonnees, "setup.exe"}));

    // A record that names no code page is refused where it is needed, naming it.
    fs::path crafted = out_ / "crafted.exe";
    // The record holds the number as plain digits, so a four-digit number of the same length can
    // take its place.
    WriteBytes(crafted, Patched(ReadBytes(exe), "1252", "9999"));
    RunResult refused = RunPack({"list", crafted.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr(crafted.string() + ": its record of the code page its names were packed for (resource CODEPAGE 1) holds 9999, no Windows ANSI code page; give --codepage"));
    // The option decides before the record is needed, so a spoiled record does not keep the names
    // from being read.
    EXPECT_EQ(RunPack({"list", "--codepage", "1252", crafted.string()}).status, 0);
}

TEST_F(Names, PackingWithoutACodePageRecordsNone)
{
    fs::path recorded = out_ / "recorded.exe", repacked = out_ / "repacked.exe", fresh = out_ / "fresh.exe";
    ASSERT_EQ(RunPack({"pack", "--stub", Stub(), "--codepage", "1252", "-o", recorded.string(), dist_.string()}).status, 0);
    // The stub is itself a packed launcher with a record of 1252. Were that record carried over,
    // the new payload's names would be read in a code page nobody gave for them.
    ASSERT_EQ(RunPack({"pack", "--stub", recorded.string(), "-o", repacked.string(), dist_.string()}).status, 0);
    ASSERT_EQ(RunPack({"pack", "--stub", Stub(), "-o", fresh.string(), dist_.string()}).status, 0);
    EXPECT_EQ(ReadBytes(repacked), ReadBytes(fresh));
    // Shows that the record does change the bytes; without this the equality above would hold even
    // if no record were ever written.
    EXPECT_NE(ReadBytes(recorded), ReadBytes(fresh));
    EXPECT_THAT(RunPack({"list", "--json", repacked.string()}).out, HasSubstr("\"code_page\": null"));
}

TEST_F(Names, ATableInAnyLanguageIsTheTableAndPackingLeavesOne)
{
    RunResult german = RunPack({"list", Languages("german.exe").string()});
    EXPECT_EQ(german.status, 0) << german.err;
    // The names come in the table's own order, which is not alphabetical here.
    EXPECT_EQ(Listed(german), (std::vector<std::string>{"setup.exe", "german.txt"}));

    fs::path twoTables = Languages("two-tables.exe");
    // The first element spells out its type so that the list's type can be deduced; the second can
    // then be bare braces.
    for (std::vector<std::string> args : {std::vector<std::string>{"list"}, {"extract", "-C", (dir_ / "x").string()}}) {
        args.push_back(twoTables.string());
        RunResult run = RunPack(args);
        EXPECT_EQ(run.status, 1);
        // Compares the whole text, so any further line of error output fails the test.
        EXPECT_EQ(run.err, "launcher-pack: " + twoTables.string() +
                               ": holds a file table in each of the languages 1031 and 1033; which one the "
                               "launcher writes depends on the machine's language (packing over it leaves one)\n");
        EXPECT_FALSE(fs::exists(dir_ / "x"));
    }

    WriteBytes(dist_ / "new.txt", "the new payload");
    // One stub has its table under 1031 alone, the other under 1031 and 1033. Adding a table at
    // 1033 without removing the others would leave two in both cases.
    for (const char *stub : {"german.exe", "two-tables.exe"}) {
        SCOPED_TRACE(stub);
        fs::path exe = out_ / stub;
        RunResult pack = RunPack({"pack", "--stub", Languages(stub).string(), "-o", exe.string(), dist_.string()});
        ASSERT_EQ(pack.status, 0) << pack.err;
        std::vector<std::string> keys = Keys(exe);
        // The prefix stops before the language, so tables in all languages are counted; the check
        // after it says which one is left.
        EXPECT_EQ(std::count_if(keys.begin(), keys.end(),
                                [](const std::string &key) { return key.rfind("'FILE'/132/", 0) == 0; }),
                  1);
        EXPECT_THAT(keys, testing::Contains("'FILE'/132/1033"));
        EXPECT_EQ(Listed(RunPack({"list", exe.string()})), (std::vector<std::string>{"new.txt", "setup.exe"}));
    }
}

} // namespace
