// Launchers made by launcher-pack pack, run under Wine: they write every file byte for byte,
// a payload of over 100 MB included, and start setup.exe as the CMake-built launcher does.
#include <gmock/gmock.h>

#include "pack_tool.h"
#include "wine_harness.h"

namespace {

class PackedLauncher : public LauncherTest {
protected:
    // Writes the entries as files and packs them, in this order, into a launcher.
    fs::path Pack(const std::vector<TestEntry> &entries, const std::string &stub)
    {
        std::vector<std::string> args{"pack", "--stub", stub, "-o", (work_ / "packed.exe").string()};
        for (const auto &entry : entries) {
            WriteBytes(work_ / "in" / entry.name, entry.data);
            args.push_back((work_ / "in" / entry.name).string());
        }
        packtest::RunResult packed = packtest::RunPack(args);
        EXPECT_EQ(packed.status, 0) << packed.err;
        return work_ / "packed.exe";
    }

    void SetUp() override
    {
        LauncherTest::SetUp();
        fs::create_directories(work_ / "in");
        fs::create_directories(work_ / "shipped");
    }
};

TEST_F(PackedLauncher, WritesEveryFileAndStartsSetup)
{
    std::vector<TestEntry> entries = {{"readme.txt", "read me"}, SetupEntry(), {"data.cab", TestBytes(300000, 3)},
                                      {"empty.dat", ""}};
    fs::path exe = Pack(entries, BuildFile("launcher-stub.exe").string());
    WriteBytes(temp_ / "readme.txt", "stale contents, longer than the new ones");

    EXPECT_EQ(RunWine({exe.string(), "/S", "ignored"}), 1);

    for (const auto &entry : entries)
        EXPECT_SAME_BYTES(ReadBytes(temp_ / entry.name), entry.data) << entry.name;
    auto runs = ReadSetupRecord(temp_);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].find("cwd")->second, "C:\\launcher-tests");
    EXPECT_EQ(runs[0].find("argc")->second, "1");
    EXPECT_EQ(runs[0].count("file"), entries.size() + 1); // and the record itself
}

TEST_F(PackedLauncher, ExtractsAPayloadOfOver100MegabytesFromARepackedLauncher)
{
    // Repacked over the CMake-built launcher, whose own table stays behind, unused.
    std::vector<TestEntry> entries = {SetupEntry(), {"data1.cab", TestBytes(110u << 20, 11)},
                                      {"data2.cab", TestBytes(5u << 20, 12)}};
    fs::path exe = Pack(entries, BuildFile("launcher.exe").string());

    WineOptions options;
    options.timeoutSeconds = 180;
    EXPECT_EQ(RunWine({exe.string()}, options), 1);

    EXPECT_EQ(Listing(temp_), (std::vector<std::string>{"data1.cab", "data2.cab", "setup-record.txt",
                                                         "setup.exe"}));
    for (const auto &entry : entries)
        EXPECT_SAME_BYTES(ReadBytes(temp_ / entry.name), entry.data) << entry.name;
    EXPECT_EQ(ReadSetupRecord(temp_).size(), 1u);
}

// A real installer, made by makensis: silent, for one user, it copies a file of the payload
// from beside it into its install folder, and the launcher waits for it.
TEST_F(PackedLauncher, RunsASilentInstallerToItsEnd)
{
    const std::string data = TestBytes(70000, 17);
    fs::copy_file(BuildFile("fixtures/nsis-silent.exe"), work_ / "in" / "setup.exe");
    WriteBytes(work_ / "in" / "data.txt", data);
    fs::path exe = work_ / "example.exe"; // a name installer detection leaves alone
    packtest::RunResult packed = packtest::RunPack(
        {"pack", "--strict", "--accept", "vulnerable-engine", "-o", exe.string(), (work_ / "in" / "setup.exe").string(),
         (work_ / "in" / "data.txt").string()});
    ASSERT_EQ(packed.status, 0) << packed.err;
    // Debian 12's makensis is 3.08, which two advisories affect; it signs nothing.
    EXPECT_THAT(packed.err, testing::StartsWith("launcher-pack: warning[vulnerable-engine] (accepted): setup.exe was made with NSIS 3.08"));
    EXPECT_THAT(packed.err, testing::HasSubstr("launcher-pack: note[unsigned-setup]: setup.exe is not signed"));

    EXPECT_EQ(RunWine({exe.string()}), 1);

    EXPECT_SAME_BYTES(ReadBytes(temp_ / "installed" / "data.txt"), data);
}

// A version.dll left in the temporary folder, where the DLL setup.exe imports from its payload
// looks for its own imports: Windows, and Wine with native DLLs first, loads it, as pack
// warns; once the payload carries a version.dll, the launcher writes it over the planted one.
TEST_F(PackedLauncher, LoadsAPlantedDllThatAPayloadDllImportsUntilThePayloadCarriesIt)
{
    fs::copy_file(BuildFile("fixtures/engine.exe"), work_ / "in" / "setup.exe");
    fs::copy_file(BuildFile("fixtures/engine-version.dll"), work_ / "in" / "engine.dll");
    fs::copy_file(BuildFile("fixtures/shipped-version.dll"), work_ / "shipped" / "version.dll");
    WineOptions nativeFirst;
    nativeFirst.dllOverrides = "version=n,b";
    for (bool shipped : {false, true}) {
        SCOPED_TRACE(shipped ? "shipped" : "planted");
        fs::remove_all(temp_);
        fs::create_directories(temp_);
        fs::copy_file(BuildFile("fixtures/planted-version.dll"), temp_ / "version.dll");
        fs::path exe = work_ / "example-setup.exe";
        std::vector<std::string> args{"pack", "-o", exe.string(), (work_ / "in" / "setup.exe").string(),
                                      (work_ / "in" / "engine.dll").string()};
        if (shipped)
            args.push_back((work_ / "shipped" / "version.dll").string());
        packtest::RunResult packed = packtest::RunPack(args);
        ASSERT_EQ(packed.status, 0) << packed.err;
        EXPECT_EQ(packed.err.find("setup.exe \xe2\x86\x92 engine.dll imports VERSION.dll") != std::string::npos,
                  !shipped)
            << packed.err;

        EXPECT_EQ(RunWine({exe.string()}, nativeFirst), 1);

        EXPECT_EQ(fs::exists(temp_ / "planted.txt"), !shipped);
        EXPECT_EQ(fs::exists(temp_ / "shipped.txt"), shipped);
    }
}

} // namespace
