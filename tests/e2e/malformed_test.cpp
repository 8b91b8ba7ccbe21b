// The launcher under Wine with broken tables and a temporary directory that fills up.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "pack_tool.h"
#include "wine_harness.h"

namespace {

using Files = std::vector<std::string>;

// Three tiny entries and no setup.exe: a launcher with this table writes its three files and
// ends with status 0, so only an empty directory shows that a table was refused.
const std::vector<TestEntry> kEntries = {{"a.txt", "1"}, {"b.txt", "2"}, {"c.txt", "3"}};

class MalformedTable : public LauncherTest {
protected:
    int Run(const std::string &table, const std::string &name)
    {
        fs::path exe = work_ / (name + ".exe");
        packtest::WriteLauncher(table, exe);
        return RunWine({exe.string()}, {"-all", {}, 20});
    }

    // Every table refused before anything is written, with a normal exit: any exception
    // Wine reports (an access violation, a stack overflow) is a non-zero status.
    void ExpectRefused(const std::vector<Malformed> &cases)
    {
        ASSERT_EQ(Run(MakeTable(kEntries), "valid"), 0);
        ASSERT_EQ(Listing(temp_), (Files{"a.txt", "b.txt", "c.txt"})) << "the valid table";
        for (size_t i = 0; i < cases.size(); i++) {
            SCOPED_TRACE(cases[i].what);
            fs::remove_all(temp_);
            fs::create_directories(temp_);
            EXPECT_EQ(Run(cases[i].table, "case-" + std::to_string(i)), 0);
            EXPECT_EQ(Listing(temp_), Files{});
        }
    }
};

TEST_F(MalformedTable, EveryTruncationIsRefused) { ExpectRefused(Truncations(kEntries)); }

TEST_F(MalformedTable, CountsAndSizesPastTheEndAreRefused) { ExpectRefused(BadCountsAndSizes(kEntries)); }

TEST_F(MalformedTable, NamesWithoutNulOrEmptyAreRefused) { ExpectRefused(BadNames(kEntries)); }

// The temporary directory on a 64 KiB tmpfs, too small for the third entry.
class FullDisk : public LauncherTest {
protected:
    static constexpr const char *kSmallTemp = "C:\\launcher-full\\";

    void SetUp() override
    {
        LauncherTest::SetUp();
        dir_ = UnixPath(kSmallTemp);
        fs::create_directories(dir_);
        if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
        mounted_ = true;
        SetWindowsTemp(kSmallTemp);
    }

    void TearDown() override
    {
        // Detached even while a stray Wine process still holds a file in it.
        if (mounted_)
            umount2(dir_.c_str(), MNT_DETACH);
        fs::remove_all(dir_);
    }

    fs::path dir_;
    bool mounted_ = false;
};

TEST_F(FullDisk, KeepsTheShortFileAndWritesNothingAfterIt)
{
    const std::vector<TestEntry> entries = {{"first.dat", TestBytes(16 * 1024, 1)},
                                            {"second.dat", TestBytes(24 * 1024, 2)},
                                            {"big.dat", TestBytes(256 * 1024, 3)},
                                            {"after.txt", "never written"},
                                            SetupEntry()};
    fs::path exe = work_ / "launcher.exe";
    packtest::WriteLauncher(MakeTable(entries), exe);

    EXPECT_EQ(RunWine({exe.string()}), 0);

    EXPECT_EQ(Listing(dir_), (Files{"big.dat", "first.dat", "second.dat"}));
    EXPECT_EQ(ReadBytes(dir_ / "first.dat"), entries[0].data);
    EXPECT_EQ(ReadBytes(dir_ / "second.dat"), entries[1].data);
    std::string big = ReadBytes(dir_ / "big.dat");
    EXPECT_GT(big.size(), 0u);
    EXPECT_LT(big.size(), entries[2].data.size());
    EXPECT_EQ(big, entries[2].data.substr(0, big.size()));
}

} // namespace
