// What the platform layer gives every host alike: paths in any script, the output moved
// over an existing file, reads at offsets. (The tool's own path is tested by every pack that
// finds the stub beside the tool; the order of a directory's files with the inputs.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/error.h"
#include "files/output_file.h"
#include "pack_tool.h"
#include "platform/platform.h"

namespace fs = std::filesystem;
using packtest::ReadBytes;
using packtest::WriteBytes;

namespace {

class Platform : public testing::Test {
protected:
    // A folder named in Japanese inside one named in French.
    void SetUp() override { fs::create_directories(dir_); }

    packtest::ScratchDir scratch_;
    fs::path dir_ = scratch_.Path() / fs::u8path(u8"données") / fs::u8path(u8"インストーラ");
};

TEST_F(Platform, OutputReplacesAnExistingFileAndLeavesNothingBeside)
{
    fs::path out = dir_ / fs::u8path(u8"セットアップ.exe");
    WriteBytes(out, "old contents");
    {
        OutputFile file(out);
        file.Write("new", 3);
        file.Commit();
    }
    EXPECT_EQ(ReadBytes(out), "new");
    EXPECT_EQ(fs::directory_iterator(dir_)->path().filename().u8string(), u8"セットアップ.exe");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(Platform, ReadsAtOffsetsUpToTheEnd)
{
    fs::path file = dir_ / fs::u8path(u8"é.dat");
    WriteBytes(file, "0123456789");
    platform::File in = platform::File::OpenForReading(file);
    char bytes[8] = {};
    EXPECT_EQ(in.ReadAt(bytes, 4, 3), 4u);
    EXPECT_EQ(std::string(bytes, 4), "3456");
    EXPECT_EQ(in.ReadAt(bytes, 8, 7), 3u);
    EXPECT_EQ(in.ReadAt(bytes, 8, 10), 0u);
}

TEST_F(Platform, ErrorsNameThePathInUtf8)
{
    fs::path missing = dir_ / fs::u8path(u8"ファイル.cab");
    try {
        platform::File::OpenForReading(missing);
        FAIL() << "opened a missing file";
    } catch (const PackError &error) {
        EXPECT_THAT(error.what(), testing::StartsWith(missing.u8string() + ": cannot open: "));
    }
}

} // namespace
