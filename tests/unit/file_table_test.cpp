/*
 * Builds file tables in memory and checks that good ones are walked entry by entry and malformed
 * ones refused with the expected error at the expected entry. CheckFileTable goes over a whole
 * table and sums it up in a TableCheck, while ReadFileEntry reads the entry at one offset and
 * gives the offset of the next.
 */
#include <gtest/gtest.h>

#include "file_table.h"
#include "table_bytes.h"

namespace {

const unsigned char *Bytes(const std::string &table)
{
    return reinterpret_cast<const unsigned char *>(table.data());
}

TableCheck Check(const std::string &table)
{
    TableCheck check;
    CheckFileTable(Bytes(table), static_cast<uint32_t>(table.size()), &check);
    return check;
}

const std::vector<TestEntry> kEntries = {
    {"setup.exe", "MZ program"}, {"empty.dat", ""}, {"data.cab", std::string(100, 'x')}};

TEST(FileTable, WalksEveryEntryInOrder)
{
    std::string table = MakeTable(kEntries);
    TableCheck check = Check(table);
    ASSERT_EQ(check.error, kTableOk);
    EXPECT_EQ(check.count, 3);
    EXPECT_EQ(check.offset, table.size());
    // "setup.exe" and "empty.dat" have 9 characters each, so the NUL is not counted.
    EXPECT_EQ(check.longestName, 9u);

    uint32_t offset = kTableHeaderSize;
    for (const auto &expected : kEntries) {
        FileEntry entry;
        ASSERT_EQ(ReadFileEntry(Bytes(table), table.size(), offset, &entry), kTableOk);
        EXPECT_EQ(std::string(entry.name), expected.name);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(entry.data), entry.size),
                  expected.data);
        offset = entry.next;
    }
}

TEST(FileTable, NameEndsAtItsNul)
{
    std::string table = MakeTable({{"setup.exe", "x"}});
    // The name starts the entry: 9 letters and the NUL fill bytes 0 to 9, so 10 is the first byte
    // after them. Eight bytes replace eight, which keeps the table's size.
    table.replace(kTableHeaderSize + 10, 8, "leftover"); // after the NUL of "setup.exe"
    FileEntry entry;
    ASSERT_EQ(ReadFileEntry(Bytes(table), table.size(), kTableHeaderSize, &entry), kTableOk);
    EXPECT_EQ(std::string(entry.name), "setup.exe");
    EXPECT_EQ(entry.nameLength, 9u);
}

TEST(FileTable, ToleratesBytesAfterTheLastEntry)
{
    std::string table = MakeTable(kEntries) + "padding";
    EXPECT_EQ(Check(table).error, kTableOk);
}

TEST(FileTable, RefusesMalformedTablesAtTheRightEntry)
{
    for (const auto &cases : {Truncations(kEntries), BadCountsAndSizes(kEntries), BadNames(kEntries)})
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            TableCheck check = Check(c.table);
            EXPECT_EQ(check.error, c.error) << TableErrorText(check.error);
            EXPECT_EQ(check.entry, c.entry);
        }
}

} // namespace
