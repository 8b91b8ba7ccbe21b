// What pack and list find in a setup program, for setup programs of every kind built by
// mingw-w64: refusals leave no output, warnings go to standard error, --strict refuses them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
    const char *setup;           // a fixture, packed as setup.exe
    std::vector<std::string> extra; // pack's other arguments; "@name" is a fixture
    int status;
    std::string err; // what standard error holds; empty for nothing at all
};

class Preflight : public testing::TestWithParam<Case> {};

TEST_P(Preflight, PacksOrRefusesSetupProgram)
{
    const Case &c = GetParam();
    ScratchDir dir;
    fs::path setup = dir / "setup.exe", out = dir / "out.exe";
    if (std::string(c.setup) == "text")
        WriteBytes(setup, "@echo off\r\necho installing\r\n");
    else
        fs::copy_file(Fixture(c.setup), setup);
    std::vector<std::string> args{"pack", "-o", out.string()};
    for (const auto &arg : c.extra)
        args.push_back(arg[0] == '@' ? Fixture(arg.substr(1)).string() : arg);
    args.push_back(setup.string());
    RunResult run = RunPack(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (!c.err.empty())
        EXPECT_THAT(run.err, HasSubstr(c.err));
    else
        EXPECT_THAT(run.err, IsEmpty());
    EXPECT_EQ(fs::exists(out), c.status == 0);
    std::vector<std::string> left{"setup.exe"};
    if (c.status == 0)
        left.insert(left.begin(), "out.exe");
    EXPECT_EQ(Listing(dir.Path()), left);
}

const Case kCases[] = {
    {"only known DLLs", "known.exe", {}, 0, ""},
    {"a DLL of the temporary folder", "version.exe", {}, 0, "launcher-pack: warning: " + kVersionImport + "\n"},
    {"the same under --strict", "version.exe", {"--strict"}, 1, "launcher-pack: " + kVersionImport + "; ship"},
    {"the DLL in the payload, named in another case", "version.exe", {"@Version.dll"}, 0, ""},
    {"a 64-bit program", "x64.exe", {}, 0, "launcher-pack: warning: setup.exe is a 64-bit program (x86-64)"},
    {"a batch file", "text", {}, 1, "not a Windows executable (no MZ header): no Windows program"},
    {"a DLL", "library.dll", {}, 1, "launcher-pack: setup.exe is a DLL, not a program"},
    {"an EFI application", "efi.exe", {}, 1, "setup.exe is for subsystem 10, not a Windows GUI or console program"},
    {"requireAdministrator under asInvoker", "requireAdministrator.exe", {"--manifest", "@asInvoker.manifest"}, 1,
     "setup.exe requires administrator rights (requireAdministrator) but the launcher asks for asInvoker"},
    {"requireAdministrator under requireAdministrator", "requireAdministrator.exe",
     {"--manifest", "@requireAdministrator.manifest"}, 0, ""},
    {"requireAdministrator without a launcher manifest", "requireAdministrator.exe", {}, 0, ""},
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
    EXPECT_THAT(list.out, HasSubstr("\nnote: ship such DLLs in the payload"));

    RunResult clean = RunPack({"list", BuildFile("launcher.exe").string()});
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_THAT(clean.out, HasSubstr("\nsetup.exe: no warnings"));
}

} // namespace
