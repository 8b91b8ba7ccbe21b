// Branded launchers under Wine: with the publisher's icon, version information and a manifest
// asking for either execution level, a launcher still writes its table and starts setup.exe.
#include "icon_files.h"
#include "pack_tool.h"
#include "wine_harness.h"

namespace {

// Each execution level runs as a test of its own, so LauncherTest::SetUp gives each an emptied
// temp_ and work_ and neither run can pass on files the other left.
class BrandedLauncher : public LauncherTest, public testing::WithParamInterface<const char *> {};

TEST_P(BrandedLauncher, WritesItsTableAndStartsSetup)
{
    std::vector<TestEntry> entries = {SetupEntry(), {"data.cab", std::string(70000, 'd')}, {"readme.txt", "hello"}};
    std::vector<std::string> args{"pack", "--stub", BuildFile("launcher-stub.exe").string(), "-o",
                                  (work_ / "branded-setup.exe").string()};
    // The inputs are written to work_, not temp_, so whatever turns up in temp_ later was put
    // there by the launcher.
    for (const auto &entry : entries) {
        WriteBytes(work_ / entry.name, entry.data);
        args.push_back((work_ / entry.name).string());
    }
    fs::path ico = packtest::MakeIco(work_, "brand.ico", {16, 32, 48}, {256});
    // The first piece is made a std::string so that + can join the level, a plain const char *,
    // into the requestedExecutionLevel attribute.
    WriteBytes(work_ / "setup.manifest",
              std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
                          " <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"><security><requestedPrivileges>\n"
                          "  <requestedExecutionLevel level=\"") +
                  GetParam() + "\" uiAccess=\"false\"/>\n"
                               " </requestedPrivileges></security></trustInfo>\n</assembly>\n");
    args.insert(args.end(), {"--icon", ico.string(), "--manifest", (work_ / "setup.manifest").string(),
                             "--version-info", "CompanyName=Example Ltd", "--version-info", "FileVersion=3.1.4.1"});
    packtest::RunResult packed = packtest::RunPack(args);
    ASSERT_EQ(packed.status, 0) << packed.err;

    // Status 1 means the launcher got as far as starting setup.exe; a failure before that ends
    // with 0.
    EXPECT_EQ(RunWine({(work_ / "branded-setup.exe").string()}), 1);

    for (const auto &entry : entries)
        EXPECT_SAME_BYTES(ReadBytes(temp_ / entry.name), entry.data) << entry.name;
    // One record means setup.exe ran exactly once.
    EXPECT_EQ(ReadSetupRecord(temp_).size(), 1u);
}

// The level itself becomes the test's suffix, as in WritesItsTableAndStartsSetup/asInvoker. Test
// names take only letters, digits and underscores, so a new value with other characters needs
// converting here.
INSTANTIATE_TEST_SUITE_P(ExecutionLevel, BrandedLauncher, testing::Values("asInvoker", "requireAdministrator"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
