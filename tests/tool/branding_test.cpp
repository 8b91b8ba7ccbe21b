// launcher-pack pack's branding: the icon, version information and manifest read back by
// independent tools (wrestool, and windres for the version resource), re-packing that replaces
// each of them, and the refusals, which leave no output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "base/little_endian.h"
#include "icon_files.h"
#include "pack_tool.h"
#include "refusals.h"
#include "same_bytes.h"
#include "table_bytes.h"
#include "wrestool.h"

using namespace packtest;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// The tests lean on three details of this text: it is pure ASCII, so it can be widened to UTF-16
// by adding zero bytes; it names UTF-8 once, which the UTF-16 test swaps out; and it asks for
// asInvoker, which the refusal of an administrator-only setup.exe depends on.
const char kManifest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
    "  <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"><security><requestedPrivileges>\r\n"
    "    <requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>\r\n"
    "  </requestedPrivileges></security></trustInfo>\r\n"
    "</assembly>\r\n";

// Pack makes an executable in the scratch directory, then Resource and BrandingListed read it back
// by two separate routes: raw bytes through wrestool, and the text of launcher-pack's own list
// command. A test that uses both catches a resource that is written properly but described
// wrongly, or the reverse.
class Branding : public testing::Test {
protected:
    // Packs the demo payload into dir_/name with these options, and expects it to work.
    fs::path Pack(const std::string &name, std::vector<std::string> options, const std::string &stub = "")
    {
        // Passing the path of an already packed executable as stub is how the tests re-pack; an
        // empty stub means the plain launcher from the build.
        fs::path out = dir_ / name;
        // The caller's options come first, then the stub, the output and, last, the payload; the
        // subcommand is put in front of them all afterwards. The vector is taken by value, so a
        // caller can pass the same options again.
        options.insert(options.end(), {"--stub", stub.empty() ? BuildFile("launcher-stub.exe").string() : stub,
                                       "-o", out.string(), BuildFile("demo").string()});
        options.insert(options.begin(), "pack");
        RunResult run = RunPack(options);
        // A fatal ASSERT can't be used in a function that returns a value, so a failed run is
        // recorded with its error text and the test goes on with a path that may not exist.
        EXPECT_EQ(run.status, 0) << run.err;
        return out;
    }

    fs::path Write(const std::string &name, const std::string &bytes)
    {
        // The bytes go in as given, so an input with embedded zeros keeps its full length as long
        // as the std::string was built with an explicit size.
        WriteBytes(dir_ / name, bytes);
        return dir_ / name;
    }

    // The resource's bytes as wrestool finds them.
    static std::string Resource(const fs::path &exe, const std::string &type, const std::string &name)
    {
        // With --raw, wrestool hands over the stored bytes instead of rebuilding an .ico file from
        // them, which the byte comparisons need. Types are given as the standard Windows numbers:
        // 3 for an icon image, 14 for an icon group, 16 for version information and 24 for a
        // manifest.
        RunResult run = RunProgram({"wrestool", "-x", "--raw", "--type=" + type, "--name=" + name, exe.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }

    // The lines after the file table's in the listing of exe.
    static std::vector<std::string> BrandingListed(const fs::path &exe)
    {
        RunResult run = RunPack({"list", exe.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<std::string> lines;
        // The match begins at the newline before "setup program: ", so the search for that line's
        // end starts one character later; otherwise it would find the same newline again and the
        // setup program line itself would be returned.
        size_t setup = run.out.find("\nsetup program: ");
        std::istringstream listing(run.out.substr(run.out.find('\n', setup + 1) + 1));
        // Up to the program's manifest, the signature and what list finds in setup.exe.
        for (std::string line; std::getline(listing, line);) {
            // rfind with position 0 can match only at the start of the line, so a branding value
            // that merely contains one of these words doesn't end the listing early.
            for (const char *finding :
                 {"execution level: ", "signature: ", "setup.exe: ", "error: ", "warning: ", "note: "})
                if (line.rfind(finding, 0) == 0)
                    return lines;
            lines.push_back(line);
        }
        // Reached only when none of the closing findings turned up, in which case everything to
        // the end of the listing counts.
        return lines;
    }

    // GoogleTest builds a new fixture object for each test, so files written by one test aren't
    // seen by another through this member.
    ScratchDir dir_;
};

// An .ico directory entry is 16 bytes and ends in a 4-byte file offset; the entry in a group
// resource is 14 bytes and ends in a 2-byte image number instead. The first 12 bytes are common to
// both. The test walks the two layouts side by side and fetches each image by the number it
// expects.
TEST_F(Branding, IconKeepsEveryImageByteForByteAndNumbersThemFromOne)
{
    fs::path icoPath = MakeIco(dir_.Path(), "brand.ico", {16, 32, 48}, {256});
    fs::path exe = Pack("branded.exe", {"--icon", icoPath.string()});

    std::string ico = ReadBytes(icoPath);
    auto *bytes = reinterpret_cast<const unsigned char *>(ico.data());
    // The count sits at offset 4 of the header. It is a fatal check because the loop below reads
    // four directory entries from the file without testing again.
    ASSERT_EQ(GetUint16(bytes + 4), 4);
    std::string group = Resource(exe, "14", "133");
    ASSERT_EQ(group.size(), 6u + 14 * 4);
    EXPECT_EQ(group.substr(0, 6), ico.substr(0, 6));
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE("image " + std::to_string(i + 1));
        // For i = 2 the file's entry starts at 6 + 32 = 38, with the byte count at 46 and the
        // offset at 50. The group's entry starts at 6 + 28 = 34, so its image number is at 46 and
        // has to be 3.
        const unsigned char *entry = bytes + 6 + 16 * i;
        EXPECT_EQ(group.substr(6 + 14 * i, 12), ico.substr(6 + 16 * i, 12)); // size, depth, byte count
        EXPECT_EQ(GetUint16(reinterpret_cast<const unsigned char *>(group.data()) + 6 + 14 * i + 12), i + 1);
        EXPECT_SAME_BYTES(Resource(exe, "3", std::to_string(i + 1)), ico.substr(GetUint32(entry + 12), GetUint32(entry + 8)));
    }
    // A PNG file opens with the byte 0x89 followed by these three letters, hence the start at 1.
    // It shows that the 256-pixel image was stored as PNG and not converted to a bitmap.
    EXPECT_EQ(Resource(exe, "3", "4").substr(1, 3), "PNG");
    // Keys read as type/name/language, and 1033 is US English. ElementsAre allows no extra entry,
    // so an image left over from the stub's own icon would fail here.
    EXPECT_THAT(Keys(exe), ElementsAre(TableResourceKey(), "3/1/1033", "3/2/1033", "3/3/1033", "3/4/1033",
                                       "14/133/1033"));
    EXPECT_THAT(BrandingListed(exe),
                ElementsAre("icon 133: 16x16 8-bit, 32x32 24-bit, 48x48 24-bit, 256x256 32-bit PNG",
                            "version info: none", "manifest: none"));
}

// The resource of a .res file that holds one, as windres writes it: an empty entry first.
std::string OnlyResourceOfRes(const std::string &res)
{
    // Each .res entry starts with its data size and then its header size, four bytes each. The
    // empty entry has no data, so the real one begins right after the first header. With two
    // 32-byte headers the data starts at 64; cutting at the stated size leaves out any padding
    // after it.
    auto *bytes = reinterpret_cast<const unsigned char *>(res.data());
    uint32_t emptyHeader = GetUint32(bytes + 4);
    uint32_t size = GetUint32(bytes + emptyHeader), header = GetUint32(bytes + emptyHeader + 4);
    return res.substr(emptyHeader + header, size);
}

// The values come partly from a file and partly from options, and have to end up in a single
// resource identical to the one windres compiles from an equivalent script.
TEST_F(Branding, VersionInfoIsTheResourceWindresMakes)
{
    // The file mixes in a comment line, a blank line and CRLF endings, none of which may reach the
    // resource. The last character of ProductName lies outside the 16-bit range and so takes a
    // surrogate pair in UTF-16.
    fs::path file = Write("version.txt", "# our product\r\nCompanyName=Example Ltd\r\n\r\n"
                                         "ProductName=\xc3\x8bxample Setup \xe2\x84\xa2 \xf0\x9f\x93\xa6\r\n");
    // FileDescription has a second equals sign in its value, so the split must be made at the
    // first one only. The options are deliberately out of alphabetical order relative to the
    // script below.
    fs::path exe = Pack("branded.exe", {"--version-info-file", file.string(), "--version-info", "FileVersion=2.1.0.7",
                                        "--version-info", "ProductVersion=2.1", "--version-info",
                                        "LegalCopyright=\xc2\xa9 2024 Example Ltd", "--version-info",
                                        "OriginalFilename=example-setup.exe", "--version-info",
                                        "FileDescription=Example Setup=installer"});

    // Since the comparison is byte for byte, the order of the strings matters: they stand sorted
    // by key, whatever order they were given in. ProductVersion 2.1 becomes 2,1,0,0 in the numeric
    // field while its string stays "2.1". Language 9, 1 is 0x409, that is 1033, and 1200 is 0x4B0,
    // the UTF-16 code page, matching the block name.
    WriteBytes(dir_ / "version.rc",
               "LANGUAGE 9, 1\n"
               "1 VERSIONINFO\nFILEVERSION 2,1,0,7\nPRODUCTVERSION 2,1,0,0\nFILEFLAGSMASK 0x3f\nFILEFLAGS 0\n"
               "FILEOS 0x40004\nFILETYPE 1\nFILESUBTYPE 0\n"
               "BEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n  BLOCK \"040904B0\"\n  BEGIN\n"
               "   VALUE \"CompanyName\", \"Example Ltd\"\n"
               "   VALUE \"FileDescription\", \"Example Setup=installer\"\n"
               "   VALUE \"FileVersion\", \"2.1.0.7\"\n"
               "   VALUE \"LegalCopyright\", \"\xc2\xa9 2024 Example Ltd\"\n"
               "   VALUE \"OriginalFilename\", \"example-setup.exe\"\n"
               "   VALUE \"ProductName\", \"\xc3\x8bxample Setup \xe2\x84\xa2 \xf0\x9f\x93\xa6\"\n"
               "   VALUE \"ProductVersion\", \"2.1\"\n"
               "  END\n END\n BLOCK \"VarFileInfo\"\n BEGIN\n  VALUE \"Translation\", 0x409, 1200\n END\nEND\n");
    // Code page 65001 is UTF-8; without it windres would not read the script's non-ASCII bytes as
    // the characters meant.
    RunResult windres = RunProgram({WINDRES, "-c", "65001", "-O", "res", "-i", (dir_ / "version.rc").string(), "-o",
                                    (dir_ / "version.res").string()});
    ASSERT_EQ(windres.status, 0) << windres.err;
    std::string expected = OnlyResourceOfRes(ReadBytes(dir_ / "version.res"));
    EXPECT_SAME_BYTES(Resource(exe, "16", "1"), expected);
    EXPECT_THAT(Keys(exe), testing::Contains("16/1/1033"));
    // No icon or manifest was given, so the listing shows the stub's own icon and no manifest.
    EXPECT_THAT(BrandingListed(exe),
                ElementsAre("icon 133: 32x32 4-bit", "version info 1: file 2.1.0.7, product 2.1.0.0",
                            "  CompanyName: Example Ltd", "  FileDescription: Example Setup=installer",
                            "  FileVersion: 2.1.0.7", "  LegalCopyright: \xc2\xa9 2024 Example Ltd",
                            "  OriginalFilename: example-setup.exe",
                            "  ProductName: \xc3\x8bxample Setup \xe2\x84\xa2 \xf0\x9f\x93\xa6",
                            "  ProductVersion: 2.1", "manifest: none"));
}

// As Notepad and PowerShell save them: each gives the resource the same strings.
TEST_F(Branding, VersionInfoFileInAnyEncodingOfEditors)
{
    // Widens ASCII only, by putting a zero byte before or after each character, behind the
    // byte-order mark. Characters beyond ASCII have to be appended as ready-made bytes, as the
    // table does.
    auto utf16 = [](const std::string &ascii, bool bigEndian) {
        std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";
        for (char c : ascii)
            bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return bytes;
    };
    // Both line endings are tried in UTF-8 and in UTF-16, so a carriage return left in a value
    // would show up as a difference between the resources. The two UTF-16 files also end without a
    // line break, which covers an unterminated last line. Their tails need an explicit length of 6
    // because they contain zero bytes.
    const std::string lf = "CompanyName=Example Ltd\nFileVersion=2.1\n";
    const std::string crlf = "CompanyName=Example Ltd\r\nFileVersion=2.1\r\n";
    // ProductName="Café ☕" beside them, in each encoding's own bytes.
    const std::pair<const char *, std::string> files[] = {
        {"utf8.txt", lf + "ProductName=Caf\xc3\xa9 \xe2\x98\x95\n"},
        {"utf8-bom-crlf.txt", "\xef\xbb\xbf" + crlf + "ProductName=Caf\xc3\xa9 \xe2\x98\x95\r\n"},
        {"utf16le.txt", utf16(crlf + "ProductName=Caf", false) + std::string("\xe9\0 \0\x15\x26", 6)},
        {"utf16be.txt", utf16(lf + "ProductName=Caf", true) + std::string("\0\xe9\0 \x26\x15", 6)},
    };
    // Filled by the first file and then compared with every later one. The first comparison is
    // therefore with itself; it is the listing check in the loop that ties the strings to the
    // right text.
    std::string expected;
    for (const auto &[name, bytes] : files) {
        SCOPED_TRACE(name);
        fs::path exe = Pack(std::string(name) + ".exe", {"--version-info-file", Write(name, bytes).string()});
        std::string resource = Resource(exe, "16", "1");
        if (expected.empty())
            expected = resource;
        EXPECT_SAME_BYTES(resource, expected);
        EXPECT_THAT(BrandingListed(exe), testing::Contains("  ProductName: Caf\xc3\xa9 \xe2\x98\x95"));
    }
}

// Parts left out count as zero, so 1.2 becomes 1.2.0.0. The limit of 65535 applies to a part's
// value and not to its number of digits: 0065535 is accepted and listed as 65535.
TEST_F(Branding, VersionNumbersTakeOneToFourParts)
{
    const std::pair<const char *, const char *> versions[] = {
        {"7", "7.0.0.0"}, {"1.2", "1.2.0.0"}, {"0.0.1", "0.0.1.0"}, {"65535.0.0065535.1", "65535.0.65535.1"}};
    for (const auto &[given, numbers] : versions) {
        SCOPED_TRACE(given);
        // The same output name is used each time, so every round after the first also packs over
        // an existing file.
        fs::path exe = Pack("v.exe", {"--version-info", std::string("ProductVersion=") + given});
        EXPECT_EQ(BrandingListed(exe).at(1), std::string("version info 1: file 0.0.0.0, product ") + numbers);
    }
}

TEST_F(Branding, ManifestIsEmbeddedByteForByte)
{
    fs::path manifest = Write("setup.manifest", kManifest);
    fs::path exe = Pack("branded.exe", {"--manifest", manifest.string()});
    EXPECT_EQ(Resource(exe, "24", "1"), kManifest);
    EXPECT_THAT(Keys(exe), ElementsAre(TableResourceKey(), "3/1/1033", "14/133/1033", "24/1/1033"));
    // sizeof counts the terminating NUL of the array, which is not part of the manifest, hence the
    // minus one.
    EXPECT_EQ(BrandingListed(exe).at(2), "manifest 1: " + std::to_string(sizeof kManifest - 1) + " bytes");
}

// A manifest in UTF-16, as Windows tools may save it: embedded as it is, read in its
// encoding for the check of setup.exe.
TEST_F(Branding, Utf16ManifestIsEmbeddedAsItIsAndReadForThePreflight)
{
    // The XML declaration is changed to name UTF-16 so that it agrees with the bytes, which are
    // little-endian behind a byte-order mark.
    std::string text = kManifest, utf16 = "\xff\xfe";
    text.replace(text.find("UTF-8"), 5, "UTF-16");
    for (char c : text)
        utf16 += std::string{c, '\0'};
    fs::path manifest = Write("utf16.manifest", utf16);
    fs::path exe = Pack("branded.exe", {"--manifest", manifest.string()});
    EXPECT_SAME_BYTES(Resource(exe, "24", "1"), utf16);

    // This setup.exe demands administrator rights while the manifest asks for asInvoker. The
    // refusal quotes asInvoker, which proves that the level was read out of the UTF-16 text and
    // not just stored. RunPack is called directly because Pack expects success.
    fs::copy_file(BuildFile("fixtures/requireAdministrator.exe"), dir_ / "setup.exe");
    RunResult run = RunPack({"pack", "--manifest", manifest.string(), "-o", (dir_ / "refused.exe").string(),
                             (dir_ / "setup.exe").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("requires administrator rights (requireAdministrator) but the launcher asks for "
                                   "asInvoker"));
}

// The first branding has four icon images and the second only one, so images 2 to 4 must disappear
// on re-packing instead of lingering unreferenced. Likewise CompanyName and FileVersion of the
// first must not be merged into the second's version information.
TEST_F(Branding, RepackingReplacesEachResourceAndNoBrandingKeepsIt)
{
    std::string brand = MakeIco(dir_.Path(), "brand.ico", {16, 32, 48}, {256}).string();
    std::string other = MakeIco(dir_.Path(), "other.ico", {24}).string();
    std::string manifest = Write("a.manifest", kManifest).string();
    std::string otherManifest = Write("b.manifest", "<assembly/>\n").string();
    fs::path first = Pack("first.exe", {"--icon", brand, "--version-info", "FileVersion=1.0", "--version-info",
                                        "CompanyName=First", "--manifest", manifest});
    std::vector<std::string> second{"--icon", other, "--version-info", "ProductName=Second", "--manifest",
                                    otherManifest};
    fs::path repacked = Pack("repacked.exe", second, first.string());

    EXPECT_THAT(Keys(repacked), ElementsAre(TableResourceKey(), "3/1/1033", "14/133/1033", "16/1/1033", "24/1/1033"));
    // The strongest check here: re-packing a branded launcher gives the same file, to the byte, as
    // branding the plain stub directly, so nothing of the first branding remains.
    EXPECT_SAME_BYTES(ReadBytes(repacked), ReadBytes(Pack("direct.exe", second)));

    // Without branding options the resources of the stub carry over unchanged, even though the
    // stub is itself a packed executable.
    fs::path kept = Pack("kept.exe", {}, first.string());
    EXPECT_EQ(Keys(kept), Keys(first));
    // One resource of each type is compared; for the icon images it is number 4, the last and the
    // PNG one.
    for (const auto &[type, name] : {std::pair{"3", "4"}, {"14", "133"}, {"16", "1"}, {"24", "1"}})
        EXPECT_SAME_BYTES(Resource(kept, type, name), Resource(first, type, name)) << type << "/" << name;
}

// Nearly every input is a sound file with one thing wrong, so that the refusal can be tied to that
// fault by its message. All inputs are written first, the directory is listed, and after the
// refusals the listing has to be the same.
TEST_F(Branding, RefusesMalformedBrandingLeavingNoOutput)
{
    std::string ico = ReadBytes(MakeIco(dir_.Path(), "good.ico", {16}));
    // Overwrites four bytes, little-endian, in a copy; ico itself has to stay intact because it is
    // compared with good.ico at the end.
    auto patched = [&](size_t at, uint32_t value) {
        std::string bytes = ico;
        PutUint32(reinterpret_cast<unsigned char *>(bytes.data()) + at, value);
        return bytes;
    };
    Write("cut.ico", ico.substr(0, ico.size() - 1));
    Write("header.ico", ico.substr(0, 4));
    // The header announces three images, which needs 6 + 3 * 16 = 54 bytes, but only one entry
    // follows and the file ends at 22.
    Write("three.ico", std::string("\0\0\1\0\3\0", 6) + ico.substr(6, 16));
    Write("none.ico", std::string("\0\0\1\0\0\0", 6));
    // Only the type field differs from a good icon: 2 marks a cursor where 1 marks an icon.
    Write("cursor.cur", std::string("\0\0\2\0", 4) + ico.substr(4));
    Write("picture.ico", Png(16, 1));
    Write("text.ico", "not an icon at all\n");
    // The offset field of the first entry is at 6 + 12 = 18. The value 10 points back into the 22
    // bytes of header and directory, where no image can start.
    Write("offset.ico", patched(6 + 12, 10));
    // The directory is kept and the length is unchanged, so sizes and offsets still fit and only
    // the image's content can be the reason for refusal.
    Write("garbage.ico", ico.substr(0, 22) + std::string(ico.size() - 22, 'x'));
    Write("empty.manifest", "");
    Write("text.manifest", "requireAdministrator\n");
    Write("bad-line.txt", "CompanyName=Example\n\nVersion=1\n");
    Write("company.txt", "CompanyName=Example\n");
    Write("latin1.txt", "ProductName=Setup\r\nCompanyName=Caf\xe9\r\n");
    Write("utf16.txt", std::string("C\0=\0x\0", 6));
    // The literal is split after the byte-order mark because C is a hexadecimal digit and would be
    // taken into the escape. Two bytes of mark and five of text make 7, so the last character is
    // cut in half.
    Write("odd.txt", std::string("\xff\xfe" "C\0=\0x", 7));
    // A NUL character reaches the value only from UTF-16; UTF-8 with a zero byte is refused earlier.
    std::string nul = "\xff\xfe";
    // The explicit length of 21 carries the text past its NUL. In the value "Exa", NUL, "mple" the
    // NUL is character 4, the position the message has to give.
    for (char c : std::string("CompanyName=Exa\0mple\n", 21))
        nul += std::string{c, '\0'};
    Write("nul.txt", nul);
    Write("escape.txt", "Company\x1b[2JName=x\n");
    Write("long-value.txt", "CompanyName=Example\nProductName=" + std::string(60000, 'p') + "\n");
    Write("unclosed.manifest", "<assembly><trustInfo></assembly>");
    const std::string level = "<assembly><trustInfo><security><requestedPrivileges><requestedExecutionLevel level=\"";
    const std::string levelEnd = "\"/></requestedPrivileges></security></trustInfo></assembly>";
    Write("c1.manifest", level + "\xc2\x9b" "31masInvoker" + levelEnd);
    // The message is expected to quote only the first 120 characters and an ellipsis, not half a
    // million.
    Write("long.manifest", level + std::string(500000, 'a') + levelEnd);
    std::string deep;
    // Each round wraps the text once more, giving 256 nested elements inside the assembly element.
    for (int i = 0; i < 256; i++)
        deep = "<e>" + deep + "</e>";
    Write("deep.manifest", "<assembly>" + deep + "</assembly>");
    Write("subset.manifest", "<!DOCTYPE assembly [<!ENTITY e 'x'>]><assembly>&e;</assembly>");
    Write("big-endian.manifest", std::string("\xfe\xff\0<\0a\0/\0>", 10));

    // Created before the listing is taken, so that the directory itself counts as already there.
    fs::create_directory(dir_ / "out");
    std::vector<std::string> before = Listing(dir_.Path());
    // Each row holds a description, the options under test and a part of the expected error. The
    // command's start and the demo payload are common to all rows, so the row's options are what
    // gets refused. An @ stands for the scratch directory, both in the options and in the message.
    ExpectRefusals(dir_, {
        {"an icon cut short", {"--icon", "@cut.ico"}, "@cut.ico: truncated: image 1 of 1 ("},
        {"an icon cut in its header", {"--icon", "@header.ico"}, "@header.ico: truncated: 4 bytes"},
        {"a directory past the end", {"--icon", "@three.ico"}, "@three.ico: truncated: the directory of 3 images"},
        {"an icon without images", {"--icon", "@none.ico"}, "@none.ico: the icon holds no images"},
        {"a cursor", {"--icon", "@cursor.cur"}, "@cursor.cur: a cursor (.cur), not an icon"},
        {"a PNG file", {"--icon", "@picture.ico"}, "@picture.ico: not an icon (.ico) file"},
        {"a text file", {"--icon", "@text.ico"}, "@text.ico: not an icon (.ico) file"},
        {"an image inside the directory", {"--icon", "@offset.ico"}, "@offset.ico: image 1 of 1 starts at offset 10"},
        {"an image that is no picture", {"--icon", "@garbage.ico"},
         "@garbage.ico: image 1 of 1 is neither a bitmap nor a PNG image"},
        {"a missing icon", {"--icon", "@absent.ico"}, "@absent.ico: cannot open"},
        {"an empty manifest", {"--manifest", "@empty.manifest"}, "@empty.manifest: the manifest is empty"},
        {"a manifest that is no XML", {"--manifest", "@text.manifest"}, "@text.manifest: not an XML manifest"},
        {"a directory as manifest", {"--manifest", "@"}, "is a directory"},
        {"an unknown key", {"--version-info", "Version=1"},
         "--version-info Version=1: unknown key \"Version\"; the keys are CompanyName, FileDescription, "
         "FileVersion, LegalCopyright, OriginalFilename, ProductName, ProductVersion"},
        {"an unknown key in a file", {"--version-info-file", "@bad-line.txt"}, "@bad-line.txt:3: unknown key"},
        {"no value", {"--version-info", "CompanyName"}, "\"CompanyName\" is not KEY=VALUE"},
        {"an empty value", {"--version-info", "CompanyName="}, "CompanyName has an empty value"},
        {"a key twice", {"--version-info", "CompanyName=A", "--version-info-file", "@company.txt"},
         "--version-info CompanyName=A: CompanyName is given twice"},
        {"a file that is not UTF-8", {"--version-info-file", "@latin1.txt"},
         "@latin1.txt:2: not UTF-8 text; the file must be UTF-8, or UTF-16 with a byte-order mark (BOM)"},
        {"UTF-16 without a byte-order mark", {"--version-info-file", "@utf16.txt"},
         "@utf16.txt:1: a zero byte, as UTF-16 without a byte-order mark has; the file must be UTF-8, or UTF-16 "
         "with a byte-order mark (BOM)"},
        {"UTF-16 cut in a character", {"--version-info-file", "@odd.txt"},
         "@odd.txt:1: not UTF-16 text: an odd number of bytes; the file must be"},
        {"five parts", {"--version-info", "FileVersion=1.2.3.4.5"}, "FileVersion \"1.2.3.4.5\" is not a version"},
        {"a part over 65535", {"--version-info", "FileVersion=1.65536"}, "is not a version number"},
        {"an empty part", {"--version-info", "ProductVersion=1..2"}, "is not a version number"},
        {"a trailing dot", {"--version-info", "ProductVersion=1.2."}, "is not a version number"},
        {"a sign", {"--version-info", "ProductVersion=+1"}, "is not a version number"},
        {"a letter", {"--version-info", "ProductVersion=1.2b"}, "is not a version number"},
        {"OUT is the icon", {"--icon", "@good.ico", "-o", "@good.ico"}, "@good.ico: is also an input"},
        {"a value too long for the format", {"--version-info-file", "@long-value.txt"},
         "@long-value.txt:2: ProductName: the version information is 120"},
        {"a NUL in a value", {"--version-info-file", "@nul.txt"},
         "@nul.txt:1: CompanyName: the value holds control character 0x0 at character 4"},
        {"an escape in a value", {"--version-info", "CompanyName=a\x1b[31mb"},
         "--version-info CompanyName=a\\x1b[31mb: CompanyName: the value holds control character 0x1b"},
        {"a line break in a value", {"--version-info", "ProductName=a\nb"}, "the value holds control character 0xa"},
        {"a C1 control in a value", {"--version-info", "ProductName=a\xc2\x9b" "b"},
         "the value holds control character 0x9b"},
        {"an escape in a key of a file", {"--version-info-file", "@escape.txt"},
         "@escape.txt:1: unknown key \"Company\\x1b[2JName\""},
        {"an escape in a file name", {"--icon", "@a\x1b[31mb.ico"}, "@a\\x1b[31mb.ico: cannot open"},
        {"a malformed manifest", {"--manifest", "@unclosed.manifest"}, "@unclosed.manifest: not well-formed XML"},
        {"a manifest nested 256 deep", {"--manifest", "@deep.manifest"}, "@deep.manifest: elements nested more"},
        {"a manifest with an internal subset", {"--manifest", "@subset.manifest"},
         "@subset.manifest: a document type declaration with an internal subset"},
        {"a manifest in UTF-16 big-endian", {"--manifest", "@big-endian.manifest"},
         "@big-endian.manifest: UTF-16 big-endian"},
        {"a C1 control in a manifest attribute", {"--manifest", "@c1.manifest"},
         "level=\"\\u009b31masInvoker\" is none of"},
        {"a long manifest attribute", {"--manifest", "@long.manifest"},
         "level=\"" + std::string(120, 'a') + u8"…\" is none of"},
    }, {"pack", "--stub", BuildFile("launcher-stub.exe").string()}, {BuildFile("demo").string()});
    // A listing would show a stray output or temporary file, but not a changed one.
    EXPECT_EQ(Listing(dir_.Path()), before);
    // Covers the row in which the output is the icon itself: the name would be in the listing
    // either way, so the content has to be compared.
    EXPECT_EQ(ReadBytes(dir_ / "good.ico"), ico);
}

} // namespace
