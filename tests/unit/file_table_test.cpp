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

struct Malformed {
    const char *what;
    std::string table;
    TableError error;
    int32_t entry;
};

std::vector<Malformed> MalformedTables()
{
    std::string good = MakeTable(kEntries);
    size_t second = EntryOffset(kEntries, 1), third = EntryOffset(kEntries, 2);
    std::vector<Malformed> cases;
    cases.push_back({"empty resource", "", kTableNoCount, 0});
    cases.push_back({"three bytes", good.substr(0, 3), kTableNoCount, 0});

    std::string t = good;
    SetUint32(t, 0, 0);
    cases.push_back({"count 0", t, kTableBadCount, 0});
    SetUint32(t, 0, 0xffffffff);
    cases.push_back({"count -1", t, kTableBadCount, 0});
    SetUint32(t, 0, 0x80000000);
    cases.push_back({"count INT32_MIN", t, kTableBadCount, 0});
    t = good;
    SetUint32(t, 0, 4);
    cases.push_back({"count one too many", t, kTableEntryTruncated, 3});
    SetUint32(t, 0, 0x7fffffff);
    cases.push_back({"count INT32_MAX", t, kTableEntryTruncated, 3});

    cases.push_back({"cut inside a header", good.substr(0, third + 20), kTableEntryTruncated, 2});
    cases.push_back({"cut inside the data", good.substr(0, good.size() - 1), kTableDataTruncated, 2});

    for (uint32_t size : {101u, 0x7fffffffu, 0xffffffffu, 0xffffffdcu}) {
        t = good;
        SetUint32(t, third + kEntryNameSize, size);
        cases.push_back({"size past the end", t, kTableDataTruncated, 2});
    }
    t = good;
    SetUint32(t, second + kEntryNameSize, 0xffffffff);
    cases.push_back({"size that would wrap the offset", t, kTableDataTruncated, 1});

    t = good;
    t.replace(second, kEntryNameSize, std::string(kEntryNameSize, 'n'));
    cases.push_back({"name without NUL", t, kTableNameUnterminated, 1});
    t = good;
    t[third] = '\0';
    cases.push_back({"empty name", t, kTableNameEmpty, 2});
    return cases;
}

TEST(FileTable, RefusesMalformedTablesAtTheRightEntry)
{
    for (const auto &c : MalformedTables()) {
        SCOPED_TRACE(c.what);
        TableCheck check = Check(c.table);
        EXPECT_EQ(check.error, c.error) << TableErrorText(check.error);
        EXPECT_EQ(check.entry, c.entry);
    }
}

} // namespace
