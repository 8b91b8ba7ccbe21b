// RangeReader reads a range through a small buffer, and reports an input that changes while
// it is read instead of handing out bytes of two versions of it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "base/error.h"
#include "files/range_reader.h"
#include "pack_tool.h"

namespace fs = std::filesystem;
using packtest::WriteBytes;
using testing::HasSubstr;

namespace {

std::string ReadAll(RangeReader &reader, size_t chunk)
{
    std::string bytes(chunk, '\0'), all;
    // A read of 0 bytes ends the loop. Only the bytes just read are appended, since a short last
    // read leaves older ones behind it in the buffer.
    while (size_t got = reader.Read(reinterpret_cast<unsigned char *>(bytes.data()), chunk))
        all.append(bytes, 0, got);
    return all;
}

TEST(RangeReader, ReadsARangeInChunks)
{
    packtest::ScratchDir dir;
    WriteBytes(dir / "file", "0123456789");
    // Five bytes from offset 3 are "34567"; chunks of two don't divide them evenly, so the last
    // read is short.
    RangeReader part({dir / "file", 3, 5, false});
    EXPECT_EQ(ReadAll(part, 2), "34567");
    RangeReader whole({dir / "file", 0, 10, true});
    EXPECT_EQ(ReadAll(whole, 4), "0123456789");
    // Bytes 8 to 12 are asked of a ten-byte file: the reader must throw rather than end quietly
    // after "89".
    RangeReader past({dir / "file", 8, 5, false});
    EXPECT_THROW(ReadAll(past, 4), PackError);
}

TEST(RangeReader, ReportsAnInputThatChangesWhileItIsRead)
{
    const struct {
        const char *what;
        std::function<void(const fs::path &)> change;
        const char *message;
    } cases[] = {
        {"shrinks", [](const fs::path &file) { fs::resize_file(file, 4); }, "the file shrank while it was read"},
        {"grows", [](const fs::path &file) { fs::resize_file(file, 12); }, "the file grew while it was read"},
        {"is written to", [](const fs::path &file) {
             // The new contents are also ten bytes long, so the size gives nothing away. Moving
             // the time on by a second makes it differ even where file times are coarse.
             WriteBytes(file, "abcdefghij");
             fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(1));
         }, "the file was written to while it was read"},
        {"is written to, its last write then set back", [](const fs::path &file) {
             auto written = fs::last_write_time(file);
             WriteBytes(file, "abcdefghij");
             // With size and last write time both as before, the reader has to notice the write by
             // something else.
             fs::last_write_time(file, written);
         }, "the file was written to while it was read"},
    };
    for (const auto &c : cases) {
        // A new folder for each case keeps one change from reaching the next.
        packtest::ScratchDir dir;
        fs::path file = dir / "input";
        WriteBytes(file, "0123456789");
        RangeReader reader({file, 0, 10, true});
        unsigned char first[5];
        // Half of the file is read before the change, so the error has to come from a later read,
        // at the latest the one that would report the end.
        ASSERT_EQ(reader.Read(first, 5), 5u);
        c.change(file);
        try {
            ReadAll(reader, 5);
            ADD_FAILURE() << c.what << ": not reported";
        } catch (const PackError &error) {
            EXPECT_THAT(error.what(), HasSubstr(file.u8string() + ": " + c.message)) << c.what;
        }
    }
}

} // namespace
