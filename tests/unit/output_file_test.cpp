// OutputFile copies the same bytes, and shows the watcher the same bytes, whether the kernel
// copies the data or the buffer does, and wherever the copy starts within a page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/error.h"
#include "files/output_file.h"
#include "pack_tool.h"
#include "same_bytes.h"

namespace fs = std::filesystem;
using packtest::Listing;
using packtest::ReadBytes;
using packtest::WriteBytes;
using testing::HasSubstr;

using Copying = OutputFile::Copying;

namespace {

const char *Name(Copying copying) { return copying == Copying::InKernel ? "InKernel" : "ThroughBuffer"; }

} // namespace

// How GoogleTest shows the parameter in a failure: by name, not as bytes.
void PrintTo(Copying copying, std::ostream *out) { *out << Name(copying); }

namespace {

class OutputFiles : public testing::TestWithParam<Copying> {
protected:
    void SetUp() override
    {
        // Longer than the buffer, and an odd length.
        for (size_t i = 0; data_.size() < 600007; i++)
            data_ += std::to_string(i * 7919) + ",";
        data_.resize(600007);
        source_ = scratch_ / "source.dat";
        WriteBytes(source_, data_);
        out_ = scratch_ / "out.bin";
    }

    packtest::ScratchDir scratch_;
    std::string data_;
    fs::path source_, out_;
};

TEST_P(OutputFiles, CopiesAndWatchesEveryByte)
{
    for (bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "watched" : "not watched");
        std::string seen;
        {
            OutputFile out(out_, GetParam());
            if (watched)
                out.Watch([&seen](const unsigned char *data, size_t size) { seen.append(data, data + size); });
            // At file offset 0, at 3 within a page against 5, then at the same offset within a
            // page as the source.
            out.CopyFrom(source_, data_.size());
            out.Write("abc", 3);
            out.CopyRange(source_, 5, 300000);
            size_t end = data_.size() + 3 + 300000;
            out.CopyRange(source_, end % 4096 + 4096, 250000);
            out.WriteZeros(5000);
            out.Patch(1, "XY", 2);
            out.Commit();
        }
        std::string expected = data_ + "abc" + data_.substr(5, 300000) +
                               data_.substr((data_.size() + 3 + 300000) % 4096 + 4096, 250000) +
                               std::string(5000, '\0');
        if (watched) {
            EXPECT_SAME_BYTES(seen, expected) << "the watcher saw other bytes";
        }
        expected.replace(1, 2, "XY");
        EXPECT_SAME_BYTES(ReadBytes(out_), expected) << "other bytes were written";
        EXPECT_EQ(Listing(scratch_.Path()), (std::vector<std::string>{"out.bin", "source.dat"}));
    }
}

// Procfs cannot be copied from in the kernel: the copy falls back to the buffer.
TEST_P(OutputFiles, CopiesFromAFileTheKernelCannotCopy)
{
    std::string version = ReadBytes("/proc/version");
    ASSERT_FALSE(version.empty());
    OutputFile out(out_, GetParam());
    out.CopyRange("/proc/version", 0, version.size());
    out.Commit();
    EXPECT_EQ(ReadBytes(out_), version);
}

TEST_P(OutputFiles, SourceOfAnotherSizeLeavesNoFile)
{
    struct Case {
        uint64_t size;
        const char *error;
    };
    const Case cases[] = {
        {data_.size() + 1, "the file shrank while it was read"},
        {data_.size() - 1, "the file grew while it was read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        try {
            OutputFile out(out_, GetParam());
            out.CopyFrom(source_, c.size);
            out.Commit();
            ADD_FAILURE() << "copied without an error";
        } catch (const PackError &error) {
            EXPECT_THAT(error.what(), HasSubstr(source_.string() + ": " + c.error));
        }
        EXPECT_EQ(Listing(scratch_.Path()), std::vector<std::string>{"source.dat"});
    }
}

INSTANTIATE_TEST_SUITE_P(, OutputFiles, testing::Values(Copying::InKernel, Copying::ThroughBuffer),
                         [](const testing::TestParamInfo<Copying> &info) { return Name(info.param); });

} // namespace
