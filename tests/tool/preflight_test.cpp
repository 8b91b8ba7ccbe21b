// What pack and list find in a setup program, for setup programs of every kind built by
// mingw-w64: refusals leave no output, warnings go to standard error, --strict refuses them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "pack_tool.h"

using namespace packtest;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

const std::string kVersionImport = "setup.exe imports VERSION.dll, which Windows looks for first in the temporary "
                                   "folder, where other programs can place their own";

fs::path Fixture(const std::string &name) { return BuildFile("preflight/" + name); }

struct Case {
    const char *what;
    const char *setup;              // a fixture, packed as setup.exe
    std::vector<std::string> extra; // pack's other arguments; "@name" is a fixture
    int status;
    std::string err;             // what standard error holds, "%SETUP%" for setup.exe's path; empty for nothing
    std::string out = "out.exe"; // OUT's name, which installer detection reads
    uint16_t machine = 0;        // written into setup.exe's header when not 0
};

class Preflight : public testing::TestWithParam<Case> {};

// setup's PE header says machine.
void SetMachine(const fs::path &setup, uint16_t machine)
{
    std::string bytes = ReadBytes(setup);
    uint32_t pe = static_cast<unsigned char>(bytes[0x3c]) | static_cast<unsigned char>(bytes[0x3d]) << 8;
    bytes[pe + 4] = static_cast<char>(machine & 0xff);
    bytes[pe + 5] = static_cast<char>(machine >> 8);
    WriteBytes(setup, bytes);
}

// Packs or refuses; what pack finds, list finds in the launcher, with the same words.
TEST_P(Preflight, PacksOrRefusesSetupProgram)
{
    const Case &c = GetParam();
    ScratchDir dir;
    fs::path setup = dir / "setup.exe", out = dir / c.out;
    if (std::string(c.setup) == "text")
        WriteBytes(setup, "@echo off\r\necho installing\r\n");
    else
        fs::copy_file(Fixture(c.setup), setup);
    if (c.machine)
        SetMachine(setup, c.machine);
    std::vector<std::string> args{"pack", "-o", out.string()};
    for (const auto &arg : c.extra)
        args.push_back(arg[0] == '@' ? Fixture(arg.substr(1)).string() : arg);
    args.push_back(setup.string());
    RunResult run = RunPack(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    std::string err = c.err;
    if (auto at = err.find("%SETUP%"); at != std::string::npos)
        err.replace(at, 7, setup.string());
    if (!err.empty())
        EXPECT_THAT(run.err, HasSubstr(err));
    else
        EXPECT_THAT(run.err, IsEmpty());
    EXPECT_EQ(fs::exists(out), c.status == 0);
    std::vector<std::string> left{"setup.exe"};
    if (c.status == 0)
        left.insert(c.out < "setup.exe" ? left.begin() : left.end(), c.out);
    EXPECT_EQ(Listing(dir.Path()), left);
    if (c.status != 0)
        return;
    RunResult list = RunPack({"list", out.string()});
    EXPECT_EQ(list.status, 0) << list.err;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);)
        EXPECT_THAT(list.out, HasSubstr(line.substr(line.find(": ") + 2) + "\n"));
}

const char kNeverStarts[] = "launcher-pack: warning: setup.exe requires administrator rights "
                            "(requireAdministrator) but the launcher states no execution level, and neither its "
                            "name myapp.exe nor its version information holds setup, install, update or patch";
const char kOnlyDetection[] = "launcher-pack: warning: setup.exe requires administrator rights "
                              "(requireAdministrator) but the launcher states no execution level: only Windows' "
                              "installer detection, which ";

const Case kCases[] = {
    {"only known DLLs", "known.exe", {}, 0, ""},
    {"a DLL of the temporary folder", "version.exe", {}, 0, "launcher-pack: warning: " + kVersionImport + "\n"},
    {"the same under --strict", "version.exe", {"--strict"}, 1, "launcher-pack: " + kVersionImport + "; redirect"},
    {"the DLL in the payload, named in another case", "version.exe", {"@Version.dll"}, 0, ""},
    // What setup.exe's own manifest sends to the system folder cannot be planted.
    {"loadFrom %SystemRoot%\\system32\\", "system32.exe", {"--strict"}, 0, ""},
    {"loadFrom %windir%\\SysWOW64", "syswow64.exe", {"--strict"}, 0, ""},
    {"loadFrom in another case", "upper-case.exe", {"--strict"}, 0, ""},
    {"loadFrom a folder of its own", "plugins.exe", {}, 0, "launcher-pack: warning: " + kVersionImport + "\n"},
    {"a file without loadFrom", "no-load-from.exe", {}, 0, "launcher-pack: warning: " + kVersionImport + "\n"},
    {"a malformed manifest", "malformed.exe", {}, 1,
     "launcher-pack: setup.exe's manifest: not well-formed XML, line 4: mismatched tag: Windows starts no program "
     "whose manifest it cannot read"},
    {"the Common-Controls assembly", "common-controls.exe", {"--strict"}, 0, ""},
    {"the Visual C++ runtime assembly", "vc90-runtime.exe", {}, 0,
     "launcher-pack: warning: setup.exe imports msvcr90.dll, which Windows looks for first"},
    {"an installer with XPStyle on", "nsis-xpstyle.exe", {"--strict"}, 0, ""},
    {"an installer without XPStyle", "nsis-plain.exe", {}, 0,
     "launcher-pack: warning: setup.exe imports COMCTL32.DLL, which Windows looks for first"},
    // The machine setup.exe is for.
    {"an x64 program", "x64.exe", {}, 0,
     "launcher-pack: warning: setup.exe is a 64-bit x64 program: it cannot start on 32-bit Windows"},
    {"an ARM64 program", "known.exe", {}, 0,
     "launcher-pack: warning: setup.exe is an ARM64 program: it starts on ARM64 Windows only, not on x86 or x64",
     "out.exe", 0xaa64},
    {"a program for another machine", "known.exe", {}, 0,
     "launcher-pack: warning: setup.exe is built for machine 0x1c4, not x86: it cannot start on x86, x64 or "
     "ARM64 Windows",
     "out.exe", 0x1c4},
    {"a batch file", "text", {}, 1,
     "launcher-pack: setup.exe (%SETUP%): not a Windows executable (no MZ header): no Windows program"},
    {"a DLL", "library.dll", {}, 1, "launcher-pack: setup.exe (%SETUP%) is a DLL, not a program"},
    {"an EFI application", "efi.exe", {}, 1,
     "setup.exe (%SETUP%) is for subsystem 10, not a Windows GUI or console program"},
    // Execution levels: both manifests, or installer detection where the launcher has none.
    {"requireAdministrator under asInvoker", "requireAdministrator.exe", {"--manifest", "@asInvoker.manifest"}, 1,
     "setup.exe requires administrator rights (requireAdministrator) but the launcher asks for asInvoker"},
    {"requireAdministrator under requireAdministrator", "requireAdministrator.exe",
     {"--manifest", "@requireAdministrator.manifest"}, 0, ""},
    {"requireAdministrator, no launcher manifest, a plain name", "requireAdministrator.exe", {}, 0, kNeverStarts,
     "myapp.exe"},
    {"requireAdministrator, no launcher manifest, a setup name", "requireAdministrator.exe", {}, 0,
     std::string(kOnlyDetection) + "its name myapp-setup.exe sets off, elevates it; where detection is off",
     "myapp-setup.exe"},
    {"requireAdministrator, no launcher manifest, a setup description", "requireAdministrator.exe",
     {"--version-info", "FileDescription=MyApp Setup"}, 0,
     std::string(kOnlyDetection) + "its FileDescription \"MyApp Setup\" sets off", "myapp.exe"},
    {"asInvoker, no launcher manifest, a setup name", "asInvoker.exe", {}, 0,
     "launcher-pack: note: Windows' installer detection elevates the launcher, which states no execution level "
     "(its name myapp-setup.exe sets it off), so setup.exe (asInvoker) runs as administrator too",
     "myapp-setup.exe"},
    {"no execution level under asInvoker", "known.exe", {"--manifest", "@asInvoker.manifest"}, 0,
     "launcher-pack: warning: setup.exe states no execution level, so Windows takes it for an installer"},
    {"highestAvailable under asInvoker", "highestAvailable.exe", {"--manifest", "@asInvoker.manifest"}, 0,
     "launcher-pack: warning: setup.exe asks for highestAvailable but the launcher for asInvoker"},
};

INSTANTIATE_TEST_SUITE_P(SetupPrograms, Preflight, testing::ValuesIn(kCases), [](const auto &info) {
    std::string name;
    for (const char *p = info.param.what; *p; p++)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// list shows the findings of any launcher, after its entries, and says when there are none.
TEST(PreflightList, ShowsTheFindingsOfALauncher)
{
    ScratchDir dir;
    fs::copy_file(Fixture("version.exe"), dir / "setup.exe");
    fs::path planted = dir / "planted.exe";
    ASSERT_EQ(RunPack({"pack", "-o", planted.string(), (dir / "setup.exe").string()}).status, 0);
    RunResult list = RunPack({"list", planted.string()});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_THAT(list.out, HasSubstr("1 file, "));
    EXPECT_THAT(list.out, HasSubstr("\nwarning: " + kVersionImport + "\n"));
    EXPECT_THAT(list.out, HasSubstr("\nnote: redirect a DLL of Windows to the system folder"));

    RunResult clean = RunPack({"list", BuildFile("launcher.exe").string()});
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_THAT(clean.out, HasSubstr("\nsetup.exe: no warnings"));
}

// Names beyond ASCII packed for one code page: one note, from pack and from list, naming it;
// none for ASCII names.
TEST(PreflightCodePage, NotesNamesBeyondAscii)
{
    const struct {
        const char *codePage, *name, *file;
    } cases[] = {{"1252", "Western European", "donn\xc3\xa9" "es.bin"},
                 {"932", "Japanese", "\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf.bin"},
                 {"1252", nullptr, "data.bin"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        ScratchDir dir;
        fs::copy_file(Fixture("known.exe"), dir / "setup.exe");
        WriteBytes(dir / fs::u8path(c.file), "data");
        fs::path out = dir / "out.exe";
        RunResult pack = RunPack({"pack", "--codepage", c.codePage, "-o", out.string(), (dir / "setup.exe").string(),
                                  (dir / fs::u8path(c.file)).string()});
        EXPECT_EQ(pack.status, 0) << pack.err;
        RunResult list = RunPack({"list", "--codepage", c.codePage, out.string()});
        if (!c.name) {
            EXPECT_THAT(pack.err, IsEmpty());
            EXPECT_THAT(list.out, HasSubstr("setup.exe: no warnings"));
            continue;
        }
        const std::string note = "note: names beyond ASCII are packed for code page " + std::string(c.codePage) +
                                 " (" + c.name + "): the launcher writes them right only on machines whose ANSI "
                                 "code page is " + c.codePage + "; elsewhere it writes them differently and "
                                 "setup.exe may not find them; ASCII names work everywhere\n";
        EXPECT_EQ(pack.err, "launcher-pack: " + note);
        EXPECT_THAT(list.out, testing::EndsWith("\n" + note));
    }
}

} // namespace
