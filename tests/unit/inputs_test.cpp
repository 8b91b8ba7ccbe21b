// What launcher-pack accepts as a table's files, and the table it writes from them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/error.h"
#include "file_table.h"
#include "files/output_file.h"
#include "name_cases.h"
#include "pack_tool.h"
#include "table/inputs.h"
#include "table/table_writer.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

TEST(NameProblem, RefusesWhatWindowsCannotHoldOrWouldChange)
{
    for (const auto &c : NameCases()) {
        SCOPED_TRACE(c.name);
        // A case without a problem text is a name to be accepted. For the others value_or turns a
        // missing problem into "", so a name wrongly accepted fails the match instead of reading
        // an empty optional.
        auto problem = NameProblem(c.name, c.codePage);
        if (!c.problem)
            EXPECT_EQ(problem, std::nullopt);
        else
            EXPECT_THAT(problem.value_or(""), HasSubstr(c.problem));
    }
}

// Gives the message of the PackError, or "" if the inputs pass. Another kind of exception is not
// caught and fails the test.
std::string CheckError(const std::vector<InputFile> &inputs)
{
    try {
        CheckInputs(inputs);
    } catch (const PackError &error) {
        return error.what();
    }
    return "";
}

// Paths as the host shows them: in\big.cab on Windows.
TEST(CheckInputs, RefusesTablesTheLauncherCouldNotExtractAsWritten)
{
    // The sizes are simply stated, so the limits near 4 GiB can be tried without files that large.
    const InputFile setup{"in/setup.exe", "setup.exe", 10};
    EXPECT_EQ(CheckError({setup, {"in/data.cab", "data.cab", 0}}), "");
    // The required setup.exe is found whatever its case.
    EXPECT_EQ(CheckError({{"in/SETUP.EXE", "SETUP.EXE", 10}}), "");

    EXPECT_EQ(CheckError({}), "no input files");
    EXPECT_THAT(CheckError({{"in/install.exe", "install.exe", 1}}), HasSubstr("setup.exe"));
    // 0x100000000 is 4294967296, one more than the largest size 32 bits can hold.
    EXPECT_EQ(CheckError({setup, {"in/big.cab", "big.cab", 0x100000000}}),
              ShownPath("in/big.cab") + ": the file is 4294967296 bytes; the format holds at most 4 GiB - 1");
    // The error is reported for the later of the two files and names the earlier one.
    EXPECT_EQ(CheckError({setup, {"in/Data.cab", "Data.cab", 1}, {"other/data.CAB", "data.CAB", 1}}),
              ShownPath("other/data.CAB") + ": the name is the same on Windows as that of " +
                  ShownPath("in/Data.cab"));
    // Each of the two sizes is within the limit for one file; it is their sum, about 8 GiB, that
    // must be refused.
    EXPECT_THAT(CheckError({setup, {"in/a", "a", 0xffffffff}, {"in/b", "b", 0xffffffff}}),
                HasSubstr("fit a 32-bit launcher"));
    // nul is a device name on Windows, not a name a file can have.
    EXPECT_THAT(CheckError({setup, {"in/nul", "nul", 1}}), HasSubstr(ShownPath("in/nul") + ": "));
}

class TableFiles : public testing::Test {
protected:
    // name may include a folder, as "payload/setup.exe" does; the test creates that folder
    // beforehand.
    fs::path Write(const std::string &name, const std::string &data)
    {
        packtest::WriteBytes(dir_ / name, data);
        return dir_ / name;
    }
    packtest::ScratchDir dir_;
};

TEST_F(TableFiles, DirectoriesStandForTheirRegularFilesSortedByName)
{
    fs::create_directories(dir_ / "payload");
    Write("payload/setup.exe", "MZ");
    Write("payload/B.txt", "b");
    Write("payload/a.txt", "a");
    Write("extra.txt", "x");
    auto inputs = CollectInputs({(dir_ / "extra.txt").string(), (dir_ / "payload").string()});
    std::vector<std::string> names;
    for (const auto &input : inputs)
        names.push_back(input.name);
    // The arguments keep their order, so extra.txt stays first, and only the folder's own files
    // are sorted. They go by byte value: "B" is 0x42 and "a" 0x61, so B.txt precedes a.txt.
    EXPECT_EQ(names, (std::vector<std::string>{"extra.txt", "B.txt", "a.txt", "setup.exe"}));
    EXPECT_EQ(inputs[3].size, 2u);
    EXPECT_THROW(CollectInputs({(dir_ / "missing").string()}), PackError);
}

// U+FF21 comes before U+1F600 in UTF-8 but after it in UTF-16, which Windows lists by; the
// folder is named in French and Japanese, as the platform layer must take paths in any script.
TEST_F(TableFiles, DirectoriesAreInTheOrderOfTheNamesUtf8Bytes)
{
    fs::path dir = dir_.Path() / fs::u8path(u8"données") / fs::u8path(u8"インストーラ");
    fs::create_directories(dir);
    // Listed in the expected order: the first bytes are 42, 61, c3, ef and f0. In UTF-16 the last
    // name starts with the surrogate d83d, which would put it before ff21.
    const std::vector<std::string> names = {u8"B.txt", u8"a.txt", u8"é.txt", u8"Ａ.txt", u8"😀.txt"};
    // Written last to first, so that the order of creation cannot pass for the sorted one.
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        packtest::WriteBytes(dir / fs::u8path(*it), *it);
    std::vector<std::string> collected;
    for (const auto &input : CollectInputs({dir.u8string()})) {
        collected.push_back(input.name);
        // Each file holds its own name, so this shows that path and name belong to the same file
        // and that the path can be opened.
        EXPECT_EQ(packtest::ReadBytes(input.path), input.name);
    }
    EXPECT_EQ(collected, names);
}

// The writer's output, read back with the launcher's own reader.
TEST_F(TableFiles, WrittenTableReadsBackEntryForEntry)
{
    const std::vector<std::pair<std::string, std::string>> files = {
        {"setup.exe", "MZ program"}, {"empty.dat", ""}, {"big.cab", std::string(200000, 'q')}};
    std::vector<std::string> args;
    for (const auto &[name, data] : files)
        args.push_back(Write(name, data).string());
    auto inputs = CollectInputs(args);
    CheckInputs(inputs);
    {
        // The block ends the life of out before the table is read back.
        OutputFile out(dir_ / "table.bin");
        WriteTable(out, inputs);
        out.Commit();
    }
    std::string table = packtest::ReadBytes(dir_ / "table.bin");
    ASSERT_EQ(table.size(), TableSize(inputs));

    auto bytes = reinterpret_cast<const unsigned char *>(table.data());
    TableCheck check;
    ASSERT_EQ(CheckFileTable(bytes, table.size(), &check), kTableOk);
    ASSERT_EQ(check.count, 3);
    EXPECT_EQ(check.offset, table.size());
    // The walk starts after the header and follows entry.next, so a wrong size or offset in one
    // entry would also spoil those after it.
    uint32_t offset = kTableHeaderSize;
    for (const auto &[name, data] : files) {
        FileEntry entry;
        ASSERT_EQ(ReadFileEntry(bytes, table.size(), offset, &entry), kTableOk);
        EXPECT_EQ(entry.name, name);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(entry.data), entry.size), data);
        // Zero-filled after the name: the same files always give the same bytes.
        EXPECT_EQ(std::string(entry.name + entry.nameLength, kEntryNameSize - entry.nameLength),
                  std::string(kEntryNameSize - entry.nameLength, '\0'));
        offset = entry.next;
    }
}

} // namespace
