// launcher-pack pack, list and extract, run as a publisher runs them: round trips checked by
// independent tools, reproducible and repackable output, signing, and every refusal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

#include "base/little_endian.h"
#include "file_table.h"
#include "pack_tool.h"
#include "pe/pe_image.h"
#include "refusals.h"
#include "same_bytes.h"
#include "signer.h"
#include "table_bytes.h"

using namespace packtest;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// Builds launchers with the pack tool in a scratch folder and checks them from outside, through
// wrestool, objdump, peres and osslsigncode as well as the project's own PE reader. Most tests
// write or pick inputs, turn them into a launcher with Pack, then compare bytes, listings or
// extracted files with what went in. Later tests feed it damaged stubs, hand-made tables and
// hostile names, and check the message, the status and that no output appears. Byte equality
// carries much of the weight, so a change to the layout that depends on anything but the inputs
// shows up here.
class PackCommand : public testing::Test {
protected:
    // Packs the arguments into OUT, and expects it to work.
    fs::path Pack(const std::string &name, std::vector<std::string> args)
    {
        fs::path out = dir_ / name;
        // The command and OUT go in front of the caller's arguments, so a test passes only options
        // and inputs. The vector is a copy, and the caller's own list stays as it was.
        args.insert(args.begin(), {"pack", "-o", out.string()});
        RunResult run = RunPack(args);
        EXPECT_EQ(run.status, 0) << run.err;
        // Compares the whole of stderr, so an unexpected extra note fails the calling test too.
        // These checks are EXPECTs because an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(run.err, UnsignedSetupLines());
        return out;
    }

    std::string Table(const fs::path &launcher)
    {
        // With --raw, wrestool writes the resource's bytes unconverted, which lets callers compare
        // them directly with a table file.
        std::vector<std::string> wrestool{"wrestool", "-x", "--raw"};
        for (const auto &option : TableResourceOptions())
            wrestool.push_back(option);
        wrestool.push_back(launcher.string());
        RunResult run = RunProgram(wrestool);
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }

    fs::path Write(const std::string &name, const std::string &bytes)
    {
        fs::path path = dir_ / name;
        // Lets a test name a file such as in/setup.exe without first making its folder.
        fs::create_directories(path.parent_path());
        WriteBytes(path, bytes);
        return path;
    }

    std::string Stub() const { return BuildFile("launcher-stub.exe").string(); }
    std::string Demo() const { return BuildFile("demo").string(); }

    ScratchDir dir_;
};

TEST_F(PackCommand, RoundTripsAndAgreesWithIndependentTools)
{
    std::vector<std::string> inputs;
    for (const auto &input : LauncherInputs())
        inputs.push_back(input.string());
    if (inputs.empty())
        GTEST_SKIP() << "launcher.exe was built from a given table";
    fs::path launcher = Pack("launcher.exe", inputs);
    std::vector<std::string> table{"table", "-o", (dir_ / "table.bin").string()};
    // The same inputs in the same order as for the launcher, so both commands should build the
    // same table.
    table.insert(table.end(), inputs.begin(), inputs.end());
    RunResult tabled = RunPack(table);
    ASSERT_EQ(tabled.status, 0) << tabled.err;
    std::string tableBytes = ReadBytes(dir_ / "table.bin");
    EXPECT_SAME_BYTES(Table(launcher), tableBytes);
    EXPECT_SAME_BYTES(Table(BuildFile("launcher.exe")), tableBytes); // as windres placed it

    std::ostringstream expected;
    uint64_t total = 0;
    for (const auto &input : LauncherInputs()) {
        // setw applies to the next item alone, so the size is right-aligned in ten columns and the
        // name is not padded: a size of 1234 gets six spaces before it.
        expected << std::setw(10) << fs::file_size(input) << "  " << input.filename().string() << "\n";
        if (input.filename() == "setup.exe") // the one image
            expected << "            unsigned\n";
        total += fs::file_size(input);
    }
    expected << inputs.size() << " files, " << total << " bytes\n";
    const std::string setup = "setup program: setup.exe\n";
    // The launcher and the bare table go through the same list and extract checks; only the lines
    // about language and branding differ.
    for (const fs::path &file : {launcher, dir_ / "table.bin"}) {
        SCOPED_TRACE(file);
        RunResult list = RunPack({"list", file.string()});
        EXPECT_EQ(list.status, 0) << list.err;
        // A launcher's listing ends with its branding: here the stub's icon alone.
        std::string branding = file == launcher ? "language: 1033\n" + setup +
                                                      "icon 133: 32x32 4-bit\nversion info: none\nmanifest: "
                                                      "none\nsignature: none\n"
                                                : "language: none\n" + setup;
        EXPECT_EQ(list.out, expected.str() + branding + UnsignedSetupLines(""));

        // Each source gets its own folder, so the count below cannot be met by files left from the
        // other one.
        fs::path into = dir_ / ("from-" + file.filename().string());
        RunResult extract = RunPack({"extract", file.string(), "-C", into.string()});
        ASSERT_EQ(extract.status, 0) << extract.err;
        ASSERT_EQ(Listing(into).size(), inputs.size());
        for (const auto &input : LauncherInputs())
            EXPECT_SAME_BYTES(ReadBytes(into / input.filename()), ReadBytes(input)) << input;
    }
}

TEST_F(PackCommand, GivesTheSameBytesForTheSameInputsAndWhenRepacking)
{
    std::string packed = ReadBytes(Pack("a.exe", {"--stub", Stub(), Demo()}));
    EXPECT_SAME_BYTES(ReadBytes(Pack("b.exe", {"--stub", Stub(), Demo()})), packed);
    // Repacks a launcher with a different payload, then repacks the result with the first payload
    // again. Getting the first bytes back shows that a stub's former table leaves no trace,
    // neither in content nor in padding.
    fs::path other = Pack("other.exe", {"--stub", (dir_ / "a.exe").string(), BuildFile("demo/setup.exe").string()});
    EXPECT_SAME_BYTES(ReadBytes(Pack("c.exe", {"--stub", other.string(), Demo()})), packed);
    EXPECT_EQ(ComputedChecksum(packed), StoredChecksum(packed));
    // Rules out a checksum field that was simply left at zero.
    EXPECT_NE(StoredChecksum(packed), 0u);

}

// The section names that objdump -h lists for exe, in order.
std::vector<std::string> SectionNames(const fs::path &exe)
{
    RunResult run = RunProgram({OBJDUMP, "-h", exe.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> names;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string index, name;
        // A section's row begins with its index, as in "3 .rsrc", while the headings and the line
        // of flags below each row begin with a letter. The cast is needed because isdigit is
        // undefined for negative values, which a plain char may hold.
        if (words >> index >> name && !index.empty() && std::isdigit(static_cast<unsigned char>(index[0])))
            names.push_back(name);
    }
    return names;
}

TEST_F(PackCommand, WritesOneResourceSectionInTheStubsPlace)
{
    fs::path packed = Pack("branded.exe", {"--stub", Stub(), "--version-info", "FileVersion=2.1.0.7", Demo()});
    // The new resources take the place of the old, between .idata and .reloc. The indexes 3 and 4
    // used below rest on this order.
    EXPECT_THAT(SectionNames(packed), testing::ElementsAre(".text", ".rdata", ".idata", ".rsrc", ".reloc"));
    // Tools that go by the section's name find the resources: pev's peres the version.
    RunResult peres = RunProgram({"peres", "-v", packed.string()});
    EXPECT_EQ(peres.status, 0) << peres.err;
    EXPECT_THAT(peres.out, HasSubstr("2.1.0.7"));
    RunResult wrestool = RunProgram({"wrestool", "-l", packed.string()});
    // Type 16 is the standard resource type for version information, and 1033 is US English.
    EXPECT_THAT(wrestool.out, HasSubstr("--type=16 --name=1 --language=1033"));

    // The sections before the resources stay where they are; the relocations, the same bytes,
    // follow the new resources, and their directory entry follows them.
    PeImage image(packed), stub(Stub());
    const auto &sections = image.Sections(), &stubSections = stub.Sections();
    ASSERT_EQ(sections.size(), stubSections.size());
    // Covers the sections before the last two, which are the resources and the relocations: of
    // five, indexes 0 to 2. Adding 2 on the left avoids an unsigned wrap that size() - 2 could
    // give.
    for (size_t i = 0; i + 2 < sections.size(); i++)
        EXPECT_EQ(sections[i].virtualAddress, stubSections[i].virtualAddress);
    const SectionHeader &resources = sections[3], &relocations = sections[4];
    EXPECT_EQ(resources.virtualAddress, stubSections[3].virtualAddress);
    EXPECT_EQ(image.Directory(kResourceDirectory).address, resources.virtualAddress);
    EXPECT_GT(relocations.virtualAddress, resources.virtualAddress + resources.virtualSize);
    DataDirectory moved = image.Directory(kBaseRelocationDirectory), original = stub.Directory(kBaseRelocationDirectory);
    // The section may move, but the directory must keep its offset within it: if the table began
    // at the section's start in the stub, both sides are 0.
    EXPECT_EQ(moved.address - relocations.virtualAddress, original.address - stubSections[4].virtualAddress);
    ASSERT_EQ(moved.size, original.size);
    // Goes through RvaRange because a directory holds an address in the loaded image, while
    // reading needs the matching place in the file, and each image has its own mapping.
    auto bytes = [](const PeImage &of, DataDirectory at) {
        std::vector<unsigned char> read = of.Read(of.RvaRange(at.address, at.size));
        return std::string(read.begin(), read.end());
    };
    EXPECT_SAME_BYTES(bytes(image, moved), bytes(stub, original));
}

// Relocations that name a place in the stub's resources would no longer name it once moved:
// then no section moves, and the new resources follow them all.
TEST_F(PackCommand, KeepsTheSectionsOfAStubWhoseRelocationsNameItsResources)
{
    PeImage stub(Stub());
    std::string bytes = ReadBytes(Stub());
    // Eight bytes are the header of a relocation block: the address of its page, then the block's
    // size. Only the first four are overwritten below, so the block keeps its length.
    FileRange relocations = stub.RvaRange(stub.Directory(kBaseRelocationDirectory).address, 8);
    PutUint32(reinterpret_cast<unsigned char *>(&bytes[relocations.offset]),
              stub.Directory(kResourceDirectory).address); // the first block's page
    fs::path odd = Write("odd-stub.exe", bytes);
    fs::path packed = Pack("packed.exe", {"--stub", odd.string(), Demo()});
    // The old .rsrc stays where it was and a second one is appended at the end, so the name
    // appears twice.
    EXPECT_THAT(SectionNames(packed),
                testing::ElementsAre(".text", ".rdata", ".idata", ".rsrc", ".reloc", ".rsrc"));
    PeImage image(packed);
    // Goes by the stub's count, as the packed image has one section more.
    for (size_t i = 0; i < stub.Sections().size(); i++)
        EXPECT_EQ(image.Sections()[i].virtualAddress, stub.Sections()[i].virtualAddress);
    EXPECT_EQ(image.Directory(kBaseRelocationDirectory).address, stub.Directory(kBaseRelocationDirectory).address);
}

TEST_F(PackCommand, OutputCanBeSignedAndVerified)
{
    Signer signer(dir_.Path());
    fs::path launcher = Pack("launcher.exe", {Demo()});
    signer.Sign(launcher, dir_ / "signed.exe");
    // The signer's own certificate is passed as the authority, so the check does not depend on the
    // certificates installed on the machine.
    RunResult verify =
        RunProgram({"osslsigncode", "verify", "-CAfile", signer.Certificate().string(), (dir_ / "signed.exe").string()});
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    EXPECT_THAT(verify.out, HasSubstr("Signature verification: ok"));

    // A signed stub, or a signed launcher, is repacked only on request, and as if unsigned.
    signer.Sign(Stub(), dir_ / "signed-stub.exe");
    // One file is a bare stub that was signed, the other a full launcher that was signed, which
    // also carries a table to replace.
    for (const fs::path &stub : {dir_ / "signed-stub.exe", dir_ / "signed.exe"}) {
        RunResult refused = RunPack({"pack", "--stub", stub.string(), "-o", (dir_ / "refused.exe").string(), Demo()});
        EXPECT_EQ(refused.status, 1);
        EXPECT_THAT(refused.err, HasSubstr(stub.string() + ": has an Authenticode signature"));
        EXPECT_FALSE(fs::exists(dir_ / "refused.exe"));
        fs::path stripped = Pack("stripped.exe", {"--strip-signature", "--stub", stub.string(), Demo()});
        // Both must give the very bytes of the unsigned launcher packed above, so removing a
        // signature may leave no padding or header entry behind.
        EXPECT_SAME_BYTES(ReadBytes(stripped), ReadBytes(launcher));
    }
}

TEST_F(PackCommand, FindsTheStubBesideItselfOrInstalled)
{
    // The tool is copied into a prefix of its own, away from the build folder's stub, so its
    // search by location starts out with nothing to find.
    fs::path bin = dir_ / "prefix/bin", share = dir_ / "prefix/share/setup-launcher";
    fs::create_directories(bin);
    fs::create_directories(share);
    fs::copy_file(BuildFile("launcher-pack"), bin / "launcher-pack");
    fs::permissions(bin / "launcher-pack", fs::perms::owner_all);
    std::vector<std::string> pack{(bin / "launcher-pack").string(), "pack", "-o", (dir_ / "out.exe").string(),
                                  Demo()};
    // This run must come before the stub is copied in, as it checks the message that names both
    // places searched.
    RunResult missing = RunProgram(pack);
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr("no stub found at " + (bin / "launcher-stub.exe").string() + " or " +
                                       (share / "launcher-stub.exe").string() + "; give --stub STUB"));

    // Placed under share only, so the place beside the tool is still empty and success means the
    // second place was used.
    fs::copy_file(Stub(), share / "launcher-stub.exe");
    RunResult installed = RunProgram(pack);
    EXPECT_EQ(installed.status, 0) << installed.err;
    EXPECT_SAME_BYTES(ReadBytes(dir_ / "out.exe"), ReadBytes(Pack("expected.exe", {"--stub", Stub(), Demo()})));
}

// Returns a copy of the image with four bytes of its optional header replaced; optionalField is an
// offset within that header. The value at 0x3c locates the PE signature, whose 4 bytes and the
// COFF header come first. With a signature at 0x80 and a COFF header of 20 bytes, field 0 lies at
// 0x80 + 4 + 20 = 0x98.
std::string Patched(std::string image, uint32_t optionalField, uint32_t value)
{
    auto *bytes = reinterpret_cast<unsigned char *>(image.data());
    PutUint32(bytes + GetUint32(bytes + 0x3c) + 4 + kCoffHeaderSize + optionalField, value);
    return image;
}

TEST_F(PackCommand, RefusesBadInputsAndStubsLeavingNoOutput)
{
    std::string stub = ReadBytes(Stub());
    std::string setup = ReadBytes(BuildFile("demo/setup.exe"));
    // The folder in is a sound payload, so a case that adds one bad file or stub to it is refused
    // for that fault.
    Write("in/setup.exe", setup);
    Write("in/readme.txt", "read me");
    Write("bad/a|b.txt", "");
    Write("bad/CON.txt", "");
    Write("upper/SETUP.EXE", "MZ");
    Write("text.exe", "not a program\n");
    Write("cut.exe", stub.substr(0, stub.size() / 2));
    // The appended text is 13 bytes long, the number the refusal must give.
    Write("overlay.exe", stub + "appended data");
    // The magic is two bytes wide but four are written, so the linker version after it becomes
    // zero.
    Write("pe32plus.exe", Patched(stub, 0, 0x20b)); // the optional header's magic
    // This base lies 0x100000 bytes, or 1 MiB, below the 2 GiB line at 0x80000000.
    Write("high.exe", Patched(stub, kOptImageBase, 0x7ff00000));
    // That is 1,677,721,600 bytes, which a signed 32-bit size could still hold: the refusal is
    // about room in the launcher, not about the number.
    fs::resize_file(Write("huge/big.cab", ""), 1600ull << 20); // sparse
    Write("mib/setup.exe", setup);
    // This file alone is 1 MiB, all the room that high.exe leaves below 2 GiB, so the image with
    // its headers and setup.exe cannot fit. The sound stub is not tried with this payload.
    fs::resize_file(Write("mib/data.bin", ""), 1 << 20);

    ExpectRefusals(dir_, {
        {"no setup.exe", {"@in/readme.txt"}, "no input is named setup.exe"},
        {"a character Windows refuses", {"@in", "@bad/a|b.txt"}, "@bad/a|b.txt: the name holds a character"},
        {"a device name", {"@in", "@bad/CON.txt"}, "@bad/CON.txt: the name is a Windows device name"},
        {"names that differ in case", {"@in", "@upper"}, "@upper/SETUP.EXE: the name is the same on Windows"},
        {"a missing input", {"@in", "@absent.dat"}, "@absent.dat: No such file or directory"},
        {"a wildcard, which the shell expands", {"@in", "@in/*"}, "@in/*: No such file or directory"},
        {"a payload too large for a 32-bit launcher", {"@in", "@huge"}, "fit a 32-bit launcher"},
        {"a stub that is no program", {"--stub", "@text.exe", "@in"}, "@text.exe: not a Windows executable"},
        {"a truncated stub", {"--stub", "@cut.exe", "@in"}, "@cut.exe: truncated"},
        {"a PE32+ stub", {"--stub", "@pe32plus.exe", "@in"}, "@pe32plus.exe: a PE32+ (64-bit) image"},
        {"a stub with an overlay", {"--stub", "@overlay.exe", "@in"},
         "@overlay.exe: 13 bytes follow its sections (an overlay)"},
        {"a stub too high to map", {"--stub", "@high.exe", "@mib"}, "more than a 32-bit process can map"},
        {"a missing stub", {"--stub", "@absent.exe", "@in"}, "@absent.exe: "},
        {"OUT is an input", {"-o", "@in/readme.txt", "@in"}, "is also an input"},
        {"no OUT", {"@in"}, "-o is required", 2},
        {"an unknown option", {"-o", "@out/launcher.exe", "--compress", "@in"}, "unknown option --compress", 2},
        {"OUT given twice", {"-o", "@out/a.exe", "-o", "@out/b.exe", "@in"}, "-o is given twice", 2},
    }, {"pack"});
    // One case above names this file as OUT. Its text must survive, so the tool has to notice the
    // clash before it opens OUT for writing.
    EXPECT_EQ(ReadBytes(dir_ / "in/readme.txt"), "read me");
}

// One damaged table and the start of the message it must give, without the tool's name and the
// file's path, which the loop puts in front.
struct BadTable {
    const char *what;
    std::string table;
    std::string message;
};

TEST_F(PackCommand, ListAndExtractSayWhatIsWrongWithATable)
{
    const std::vector<TestEntry> entries = {{"setup.exe", "MZ"}, {"data.cab", "cab"}, {"readme.txt", "hello"}};
    std::string good = MakeTable(entries);
    // EntryOffset counts entries from 0 while the messages count from 1, so index 1 is "entry 2 of
    // 3".
    std::string second = std::to_string(EntryOffset(entries, 1)), third = std::to_string(EntryOffset(entries, 2));
    std::vector<BadTable> cases;
    std::string t = good;
    // The count is the table's first four bytes. Each case changes a fresh copy of the good table,
    // so faults do not add up.
    SetUint32(t, 0, 0);
    cases.push_back({"count 0", t, "file table, count field: count is not a positive number"});
    cases.push_back({"too short for a count", "ab", "file table, count field: count field runs past the end"});
    t = good;
    // Fills the whole name field with letters, leaving no place for a NUL. The length is
    // unchanged, so the entry stays at the offset expected in the message.
    t.replace(EntryOffset(entries, 1), kEntryNameSize, std::string(kEntryNameSize, 'n'));
    cases.push_back({"name without NUL", t,
                     "file table entry 2 of 3 at offset " + second + ", name field: name has no NUL within"});
    // The last entry promises five bytes, "hello", and four remain. The size field is blamed, as
    // it is what reaches past the end.
    cases.push_back({"cut inside the last entry's data", good.substr(0, good.size() - 1),
                     "file table entry 3 of 3 at offset " + third +
                         ", size field: data runs past the end of the table"});
    // Read as a little-endian count, the first four characters "# Re" are 0x65522023, which is
    // 1699880995; the whole text is 22 bytes long.
    cases.push_back({"a text file", "# Read me\n\nSome text.\n",
                     "neither a launcher nor a file table: no PE image, and read as a table it would hold "
                     "1699880995 entries, more than its 22 bytes can"});

    for (const auto &bad : cases) {
        SCOPED_TRACE(bad.what);
        fs::path file = Write("bad.bin", bad.table);
        RunResult list = RunPack({"list", file.string()});
        EXPECT_EQ(list.status, 1);
        EXPECT_THAT(list.err, testing::StartsWith("launcher-pack: " + file.string() + ": " + bad.message));
        RunResult extract = RunPack({"extract", file.string(), "-C", (dir_ / "into").string()});
        EXPECT_EQ(extract.status, 1);
        // Both commands must report a damaged table in the same words, so a message changed for
        // one has to change for the other.
        EXPECT_EQ(extract.err, list.err);
        // Extract must judge the table before it creates the target folder.
        EXPECT_FALSE(fs::exists(dir_ / "into"));
    }
    // A stub is a proper PE image that holds no table, and gets a message of its own instead of
    // the one for a file that is neither.
    RunResult stub = RunPack({"list", Stub()});
    EXPECT_EQ(stub.status, 1);
    EXPECT_THAT(stub.err, HasSubstr(Stub() + ": holds no file table (resource " FILE_TABLE_TYPE ", ID " +
                                    std::to_string(FILE_TABLE_ID) + ")"));
}

// Bytes after the last entry, which the launcher ignores: list notes them, extract writes the
// entries, verify refuses the table as not what pack writes.
TEST_F(PackCommand, BytesAfterTheLastEntryAreNoted)
{
    std::string good = MakeTable({{"setup.exe", "MZ"}, {"readme.txt", "hello"}});
    // One byte and four bytes, to cover both the singular and the plural wording.
    for (const std::string &junk : {std::string("j"), std::string("junk")}) {
        SCOPED_TRACE(junk);
        fs::path file = Write("trailing.bin", good + junk);
        // The sound table's length is also the offset where its last entry ends, so the expected
        // number needs no parsing.
        std::string line = "file table: " + std::to_string(junk.size()) +
                           (junk.size() == 1 ? " byte follows" : " bytes follow") +
                           " the last entry, which ends at offset " + std::to_string(good.size());
        RunResult list = RunPack({"list", file.string()});
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_THAT(list.out, HasSubstr("note[trailing-bytes]: " + line + "; the launcher ignores what follows its entries\n"));
        RunResult json = RunPack({"list", "--json", file.string()});
        EXPECT_THAT(json.out, HasSubstr("\"code\": \"trailing-bytes\""));
        // Clears what the previous round extracted, so the file read below must come from this
        // run.
        fs::remove_all(dir_ / "into");
        RunResult extract = RunPack({"extract", file.string(), "-C", (dir_ / "into").string()});
        EXPECT_EQ(extract.status, 0) << extract.err;
        EXPECT_EQ(ReadBytes(dir_ / "into" / "readme.txt"), "hello");
        // In the second round the folder already exists, which create_directory accepts without an
        // error.
        fs::create_directory(dir_ / "payload");
        WriteBytes(dir_ / "payload" / "setup.exe", "MZ");
        WriteBytes(dir_ / "payload" / "readme.txt", "hello");
        // The payload matches the entries exactly, so the bytes that follow them are the one
        // reason left to refuse.
        RunResult verify = RunPack({"verify", file.string(), (dir_ / "payload" / "setup.exe").string(),
                                    (dir_ / "payload" / "readme.txt").string()});
        EXPECT_EQ(verify.status, 1);
        EXPECT_THAT(verify.err, HasSubstr(file.string() + ": " + line));
    }
}

TEST_F(PackCommand, ExtractWritesOnlyPlainNamesInsideDir)
{
    // Each name, and as a message shows it: a backslash doubled.
    const std::pair<const char *, const char *> names[] = {{"../escaped.txt", "../escaped.txt"},
        {"..\\escaped.txt", "..\\\\escaped.txt"}, {"sub/file.txt", "sub/file.txt"}, {"C:evil.txt", "C:evil.txt"},
        {"NUL", "NUL"}, {"dots..", "dots.."}};
    for (const auto &[name, shown] : names) {
        SCOPED_TRACE(name);
        // The bad name comes second, after a sound setup.exe. That no folder appears below shows
        // that the names are checked before the first file is written.
        fs::path file = Write("unsafe.bin", MakeTable({{"setup.exe", "MZ"}, {name, "x"}}));
        RunResult list = RunPack({"list", file.string()});
        EXPECT_EQ(list.status, 0) << list.err; // listing shows what is there
        RunResult extract = RunPack({"extract", file.string(), "-C", (dir_ / "into").string()});
        EXPECT_EQ(extract.status, 1);
        EXPECT_THAT(extract.err, HasSubstr(file.string() + ": entry 2 (" + shown + "): the name "));
        EXPECT_THAT(extract.err, HasSubstr("; nothing extracted"));
        EXPECT_FALSE(fs::exists(dir_ / "into"));
        // Where "../escaped.txt" would land if it were joined to the target folder and followed.
        EXPECT_FALSE(fs::exists(dir_ / "escaped.txt"));
    }

    // As the launcher writes them: a later entry replaces an earlier one of the same name.
    fs::create_directory(dir_ / "into");
    // A file already in the target folder must survive: extract adds to the folder and does not
    // empty it.
    Write("into/old.txt", "kept");
    fs::path file = Write("twice.bin", MakeTable({{"setup.exe", "MZ"}, {"a.txt", "first"}, {"a.txt", "second"}}));
    RunResult extract = RunPack({"extract", file.string(), "-C", (dir_ / "into").string()});
    EXPECT_EQ(extract.status, 0) << extract.err;
    // Three entries give two files, as the two named a.txt share one place; the third name listed
    // is the file that was there before.
    EXPECT_THAT(Listing(dir_ / "into"), testing::ElementsAre("a.txt", "old.txt", "setup.exe"));
    EXPECT_EQ(ReadBytes(dir_ / "into/a.txt"), "second");
}

TEST_F(PackCommand, EachCommandHasHelp)
{
    for (const char *command : {"pack", "list", "extract"}) {
        RunResult help = RunPack({command, "--help"});
        // Help succeeds although the command's required arguments are missing, and it goes to
        // stdout, unlike a usage error, which ends with status 2 and writes to stderr.
        EXPECT_EQ(help.status, 0);
        EXPECT_THAT(help.out, testing::StartsWith(std::string("usage: launcher-pack ") + command));
    }
}

} // namespace
