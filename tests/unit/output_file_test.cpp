// OutputFile copies the same bytes, and shows the watcher the same bytes, whether the kernel
// copies the data or the buffer does, and wherever the copy starts within a page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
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

// The record kept while writing tells the first byte another program changed afterwards, in
// bytes from memory, from a copied file or patched, but those skipped; and a file that changed
// after it was copied from.
TEST_P(OutputFiles, RecordTellsTheFirstChangedByte)
{
    using Difference = WrittenBytes::Difference;
    struct Case {
        const char *name;
        std::function<void(std::string &)> change;
        std::optional<Difference> expected;
    };
    size_t copied = 3 + 1000; // where the second copy starts
    const std::vector<Case> cases = {
        {"unchanged, with bytes appended", [](std::string &bytes) { bytes += "signature"; }, std::nullopt},
        {"a skipped byte", [](std::string &bytes) { bytes[1] = 'Q'; }, std::nullopt},
        {"a byte from memory", [](std::string &bytes) { bytes[2] = 'Q'; }, Difference{2, 'c', 'Q'}},
        {"a patched byte", [](std::string &bytes) { bytes[0] = 'Q'; }, Difference{0, 'X', 'Q'}},
        {"a copied byte", [&](std::string &bytes) { bytes[copied + 500000] ^= 1; },
         Difference{copied + 500000, static_cast<unsigned char>(data_[500000]),
                    static_cast<unsigned char>(data_[500000] ^ 1)}},
        {"cut short", [&](std::string &bytes) { bytes.resize(copied + 7); },
         Difference{copied + 7, static_cast<unsigned char>(data_[7]), std::nullopt}},
    };
    OutputFile out(out_, GetParam());
    out.Write("abc", 3);
    out.CopyRange(source_, 5, 1000);
    out.CopyFrom(source_, data_.size());
    out.Patch(0, "XY", 2);
    out.Commit([&](const fs::path &temp, const WrittenBytes &written) {
        EXPECT_EQ(written.Size(), copied + data_.size());
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            std::string bytes = ReadBytes(temp);
            c.change(bytes);
            fs::path changed = scratch_ / "changed.bin";
            WriteBytes(changed, bytes);
            auto found = written.FirstDifference(platform::File::OpenForReading(changed), {{1, 1}});
            ASSERT_EQ(found.has_value(), c.expected.has_value());
            if (found) {
                EXPECT_EQ(found->offset, c.expected->offset);
                EXPECT_EQ(found->written, c.expected->written);
                EXPECT_EQ(found->found, c.expected->found);
            }
        }
        WriteBytes(source_, data_.substr(1) + "!");
        try {
            written.FirstDifference(platform::File::OpenForReading(temp), {});
            ADD_FAILURE() << "a changed source went unnoticed";
        } catch (const PackError &error) {
            EXPECT_THAT(error.what(), HasSubstr(source_.string() + ": the file changed after it was copied"));
        }
    });
}

// Once committed, an output takes nothing more, and the file stays as committed.
TEST_P(OutputFiles, CommittedOutputTakesNothingMore)
{
    OutputFile out(out_, GetParam());
    out.Write("done", 4);
    out.Commit();
    const std::function<void()> calls[] = {
        [&] { out.Write("more", 4); },          [&] { out.WriteZeros(1); },
        [&] { out.CopyFrom(source_, data_.size()); }, [&] { out.CopyRange(source_, 0, 1); },
        [&] { out.Patch(0, "X", 1); },          [&] { out.Commit(); },
    };
    for (const auto &call : calls)
        EXPECT_THROW(call(), std::logic_error);
    EXPECT_EQ(ReadBytes(out_), "done");
}

// A second output while one is pending is refused before it creates anything, and the first
// is still written; once it is committed, another may follow.
TEST_P(OutputFiles, OnePendingAtATime)
{
    fs::path second = scratch_ / "second.bin";
    {
        OutputFile first(out_, GetParam());
        first.Write("first", 5);
        EXPECT_THROW(OutputFile(second, GetParam()), std::logic_error);
        first.Commit();
    }
    EXPECT_EQ(ReadBytes(out_), "first");
    EXPECT_EQ(Listing(scratch_.Path()), (std::vector<std::string>{"out.bin", "source.dat"}));
    OutputFile next(second, GetParam());
    next.Commit();
    EXPECT_TRUE(fs::exists(second));
}

INSTANTIATE_TEST_SUITE_P(, OutputFiles, testing::Values(Copying::InKernel, Copying::ThroughBuffer),
                         [](const testing::TestParamInfo<Copying> &info) { return Name(info.param); });

} // namespace
