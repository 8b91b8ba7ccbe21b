// Which installer engine made a payload program, read from its bytes: real installers made by
// Debian's makensis, programs with the marks of Burn and Inno Setup, and files that claim more
// than they hold; and the table of advisories at the boundaries of each range.
#include <gtest/gtest.h>

#include "pack_tool.h"
#include "preflight/engine_advisories.h"
#include "preflight/installer_engine.h"
#include "process.h"

using namespace packtest;

namespace {

fs::path Fixture(const std::string &name) { return BuildFile("fixtures/" + name); }

InstallerEngine EngineOf(const fs::path &path)
{
    PeImage image(path);
    return DetectInstallerEngine(image, ResourceTree(image));
}

// The version makensis states of itself: "v3.08-3+deb12u1" gives "3.08".
std::string MakensisVersion()
{
    RunResult version = RunProgram({"makensis", "-VERSION"});
    EXPECT_EQ(version.status, 0) << version.err;
    std::string text = version.out.substr(version.out.find('v') + 1);
    return text.substr(0, text.find_first_not_of("0123456789."));
}

// inno-loader.exe with its table's setup-data offset at offset and id appended at the end.
fs::path InnoInstaller(const ScratchDir &dir, const std::string &id, int64_t offsetFromEnd = 0)
{
    std::string bytes = ReadBytes(Fixture("inno-loader.exe"));
    size_t table = bytes.find("rDlPtS02");
    EXPECT_NE(table, std::string::npos);
    uint32_t offset = static_cast<uint32_t>(static_cast<int64_t>(bytes.size()) + offsetFromEnd);
    for (int i = 0; i < 4; i++)
        bytes[table + 32 + i] = static_cast<char>(offset >> (8 * i));
    fs::path out = dir / "inno.exe";
    WriteBytes(out, bytes + id);
    return out;
}

TEST(InstallerEngine, NamesMakensisAndTheVersionItStatesOfItself)
{
    for (const char *installer : {"nsis-plain.exe", "nsis-silent.exe", "nsis-admin.exe", "nsis-none.exe"}) {
        InstallerEngine engine = EngineOf(Fixture(installer));
        EXPECT_EQ(engine.kind, EngineKind::Nsis) << installer;
        EXPECT_EQ(engine.version, MakensisVersion()) << installer;
    }
}

TEST(InstallerEngine, NamesBurnAndInnoSetupByTheirMarks)
{
    EXPECT_EQ(EngineOf(Fixture("burn.exe")).kind, EngineKind::WixBurn);
    EXPECT_EQ(EngineOf(Fixture("burn.exe")).version, "");
    ScratchDir dir;
    InstallerEngine inno = EngineOf(InnoInstaller(dir, std::string("Inno Setup Setup Data (6.2.2) (u)\0", 34)));
    EXPECT_EQ(inno.kind, EngineKind::InnoSetup);
    EXPECT_EQ(inno.version, "6.2.2");
    for (const char *plain : {"known.exe", "asInvoker.exe", "library.dll"})
        EXPECT_EQ(EngineOf(Fixture(plain)).kind, EngineKind::Unknown) << plain;
}

TEST(InstallerEngine, AFileThatClaimsMoreThanItHoldsShowsNoVersion)
{
    ScratchDir dir;
    // The table points past the end of the file, or at bytes that are no setup data.
    EXPECT_EQ(EngineOf(InnoInstaller(dir, "", 1 << 20)).version, "");
    EXPECT_EQ(EngineOf(InnoInstaller(dir, "garbage")).version, "");
    EXPECT_EQ(EngineOf(InnoInstaller(dir, "Inno Setup Setup Data (")).kind, EngineKind::InnoSetup);
    // NSIS's mark cut short at the end of the file.
    std::string nsis = ReadBytes(Fixture("nsis-plain.exe"));
    size_t mark = nsis.find("NullsoftInst");
    ASSERT_NE(mark, std::string::npos);
    WriteBytes(dir / "cut.exe", nsis.substr(0, mark + 4));
    EXPECT_EQ(EngineOf(dir / "cut.exe").kind, EngineKind::Unknown);
}

TEST(EngineAdvisories, EachRangeHoldsItsFirstVersionAndNotItsFixedOne)
{
    struct Case {
        EngineKind engine;
        const char *version;
        std::vector<std::string> advisories;
    };
    const Case cases[] = {
        {EngineKind::Nsis, "2.46", {"CVE-2025-43715"}},
        {EngineKind::Nsis, "3.06", {"CVE-2025-43715"}},
        {EngineKind::Nsis, "3.06.1", {"CVE-2026-42171", "CVE-2025-43715"}},
        {EngineKind::Nsis, "3.08", {"CVE-2026-42171", "CVE-2025-43715"}},
        {EngineKind::Nsis, "3.10.99", {"CVE-2026-42171", "CVE-2025-43715"}},
        {EngineKind::Nsis, "3.11", {"CVE-2026-42171"}},
        {EngineKind::Nsis, "3.12", {}},
        {EngineKind::Nsis, "", {}},
        {EngineKind::WixBurn, "3.11.2", {"CVE-2024-24810"}},
        {EngineKind::WixBurn, "3.14", {"CVE-2024-24810"}},
        {EngineKind::WixBurn, "3.14.1", {}},
        {EngineKind::WixBurn, "4.0.0", {"CVE-2024-24810"}},
        {EngineKind::WixBurn, "4.0.4.9", {"CVE-2024-24810"}},
        {EngineKind::WixBurn, "4.0.5", {}},
        {EngineKind::WixBurn, "5.0", {}},
        {EngineKind::InnoSetup, "5.0", {}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> found;
        for (const EngineAdvisory *advisory : AdvisoriesFor({c.engine, c.version}))
            found.push_back(advisory->id);
        EXPECT_EQ(found, c.advisories) << NamesOf(c.engine).name << " " << c.version;
    }
}

} // namespace
