// Launchers packed for a code page, and over tables in other languages, run under Wine: what
// they write is what list shows.
#include <cstdlib>

#include "pack_tool.h"
#include "wine_harness.h"

namespace {

class PackedNames : public LauncherTest {
protected:
    // Packs the demo setup program and these files into a launcher over stub.
    fs::path Pack(const std::vector<TestEntry> &entries, const fs::path &stub, std::vector<std::string> options = {})
    {
        fs::path dist = work_ / "dist";
        fs::create_directories(dist);
        for (const auto &entry : entries)
            WriteBytes(dist / entry.name, entry.data);
        WriteBytes(dist / "setup.exe", SetupEntry().data);
        fs::path exe = work_ / "packed.exe";
        std::vector<std::string> args{"pack", "--stub", stub.string(), "-o", exe.string()};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(dist.string());
        packtest::RunResult packed = packtest::RunPack(args);
        EXPECT_EQ(packed.status, 0) << packed.err;
        return exe;
    }

    // Runs exe under Wine in the language of LC_ALL (a locale need not be installed for
    // Wine to prefer its resources); the files it wrote.
    std::vector<std::string> RunIn(const char *locale, const fs::path &exe)
    {
        const char *before = std::getenv("LC_ALL");
        std::string saved = before ? before : "";
        setenv("LC_ALL", locale, 1);
        RunWine({exe.string()});
        if (before)
            setenv("LC_ALL", saved.c_str(), 1);
        else
            unsetenv("LC_ALL");
        std::vector<std::string> written = Listing(temp_);
        fs::remove_all(temp_);
        fs::create_directories(temp_);
        return written;
    }
};

TEST_F(PackedNames, WritesTheNameThePublisherHadInTheCodePage)
{
    const std::string donnees = "donn\xc3\xa9" "es.txt", resume = "R\xc3\xa9sum\xc3\xa9 \xe2\x82\xac.dat";
    fs::path exe = Pack({{donnees, "les donn\xc3\xa9" "es"}, {resume, "5 \xe2\x82\xac"}},
                        BuildFile("launcher-stub.exe"), {"--codepage", "1252"});
    packtest::RunResult list = packtest::RunPack({"list", "--codepage", "1252", exe.string()});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("  " + resume + "\n"), std::string::npos) << list.out;

    EXPECT_EQ(RunIn("C.UTF-8", exe), // Wine's ANSI code page there is 1252
              (std::vector<std::string>{resume, donnees, "setup-record.txt", "setup.exe"}));
}

TEST_F(PackedNames, RepackedOverTablesInTwoLanguagesWritesTheNewPayloadInEither)
{
    fs::path twoTables = BuildFile("language-launchers/two-tables.exe");
    // The fault repacking mends: which table runs depends on the machine's language.
    EXPECT_EQ(RunIn("de_DE.UTF-8", twoTables),
              (std::vector<std::string>{"german.txt", "setup-record.txt", "setup.exe"}));
    EXPECT_EQ(RunIn("C.UTF-8", twoTables),
              (std::vector<std::string>{"english.txt", "setup-record.txt", "setup.exe"}));

    fs::path exe = Pack({{"new.txt", "the new payload"}}, twoTables);
    for (const char *locale : {"de_DE.UTF-8", "C.UTF-8"})
        EXPECT_EQ(RunIn(locale, exe), (std::vector<std::string>{"new.txt", "setup-record.txt", "setup.exe"}))
            << locale;
}

} // namespace
