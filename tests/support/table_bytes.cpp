/*
 * Builds file tables in memory and derives broken ones from them, each paired with the error and
 * the entry index a reader should report. A valid table is a header with the entry count, then for
 * each entry a fixed header (name, then data size) followed directly by its data. The functions
 * that break tables find the field to change through the same offset calculation, so a change of
 * layout has to be made in the builder and in that calculation together.
 */
#include "table_bytes.h"

#include <cstdio>

#include "base/little_endian.h"

void SetUint32(std::string &table, size_t offset, uint32_t value)
{
    PutUint32(reinterpret_cast<unsigned char *>(&table[offset]), value);
}

std::string MakeTable(const std::vector<TestEntry> &entries)
{
    std::string table(kTableHeaderSize, '\0');
    SetUint32(table, 0, static_cast<uint32_t>(entries.size()));
    for (const auto &entry : entries) {
        std::string header(kEntryHeaderSize, '\0');
        // Replaces as many zero bytes as the name has, so the header keeps its length and the rest
        // of the name field stays zero.
        header.replace(0, entry.name.size(), entry.name);
        SetUint32(header, kEntryNameSize, static_cast<uint32_t>(entry.data.size()));
        table += header.substr(0, kEntryHeaderSize) + entry.data;
    }
    return table;
}

// An index equal to the number of entries gives the end of the table.
size_t EntryOffset(const std::vector<TestEntry> &entries, size_t index)
{
    size_t offset = kTableHeaderSize;
    for (size_t i = 0; i < index; i++)
        offset += kEntryHeaderSize + entries[i].data.size();
    return offset;
}

// Keeps bits 13 to 20 of a 64-bit product, so the result is the same on every run. With seed 0,
// byte 0 is 0x00 and byte 1 is 0xbb (0x9e3779b1 >> 13 is 0x4f1bb).
std::string TestBytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i++)
        bytes[i] = static_cast<char>(((i + seed * 0x9e3779b9ull) * 2654435761u) >> 13);
    return bytes;
}

std::string TableResourceKey()
{
    return "'" FILE_TABLE_TYPE "'/" + std::to_string(FILE_TABLE_ID) + "/" + std::to_string(LAUNCHER_LANGUAGE);
}

std::vector<std::string> TableResourceOptions()
{
    return {"--type=" FILE_TABLE_TYPE, "--name=" + std::to_string(FILE_TABLE_ID)};
}

namespace {

std::string Hex(uint32_t value)
{
    // Two characters for "0x", eight digits and the NUL.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

std::string WithField(std::string table, size_t offset, uint32_t value)
{
    SetUint32(table, offset, value);
    return table;
}

} // namespace

std::vector<Malformed> Truncations(const std::vector<TestEntry> &entries)
{
    const std::string valid = MakeTable(entries);
    std::vector<Malformed> cases;
    for (size_t size = 0; size < valid.size(); size++) {
        Malformed cut{"cut to " + std::to_string(size) + " bytes", valid.substr(0, size), kTableNoCount, 0};
        // Offsets grow with i, so the last entry that starts at or before the cut wins. If entry 1
        // starts at 50, sizes 50 to 85 cut its 36-byte header and sizes from 86 cut its data.
        // Below the table header the loop does not run and the missing count stands.
        for (size_t i = 0; size >= kTableHeaderSize && i < entries.size(); i++) {
            size_t offset = EntryOffset(entries, i);
            if (size >= offset) {
                cut.error = size < offset + kEntryHeaderSize ? kTableEntryTruncated : kTableDataTruncated;
                cut.entry = static_cast<int32_t>(i);
            }
        }
        cases.push_back(cut);
    }
    return cases;
}

std::vector<Malformed> BadCountsAndSizes(const std::vector<TestEntry> &entries)
{
    const std::string valid = MakeTable(entries);
    const auto count = static_cast<uint32_t>(entries.size());
    std::vector<Malformed> cases;
    for (uint32_t bad : {0u, 0x80000000u, 0xffffffffu})
        cases.push_back({"count " + Hex(bad), WithField(valid, 0, bad), kTableBadCount, 0});
    // The real entries still read well, so the error falls on the first index past them, which is
    // count.
    for (uint32_t past : {count + 1, 0x7fffffffu})
        cases.push_back({"count " + Hex(past), WithField(valid, 0, past), kTableEntryTruncated,
                         static_cast<int32_t>(count)});
    for (size_t i = 0; i < entries.size(); i++) {
        const auto offset = static_cast<uint32_t>(EntryOffset(entries, i));
        const uint32_t sizeField = offset + kEntryNameSize;
        const uint32_t dataStart = offset + kEntryHeaderSize;
        // A size of exactly toEnd would still fit, so toEnd + 1 is the smallest that overruns.
        const auto toEnd = static_cast<uint32_t>(valid.size()) - dataStart;
        // Past the end by one; signed and unsigned extremes; and sizes with which
        // offset + 36 + size wraps round to the table's start, its first entry, or this entry.
        for (uint32_t size : {toEnd + 1, 0x7fffffffu, 0x80000000u, 0xffffffffu, 0u - dataStart,
                              0u - dataStart + kTableHeaderSize, 0u - kEntryHeaderSize})
            cases.push_back({"entry " + std::to_string(i) + " size " + Hex(size), WithField(valid, sizeField, size),
                             kTableDataTruncated, static_cast<int32_t>(i)});
    }
    return cases;
}

std::vector<Malformed> BadNames(const std::vector<TestEntry> &entries)
{
    const std::string valid = MakeTable(entries);
    std::vector<Malformed> cases;
    for (size_t i = 0; i < entries.size(); i++) {
        const size_t offset = EntryOffset(entries, i);
        std::string t = valid;
        t.replace(offset, kEntryNameSize, std::string(kEntryNameSize, 'n'));
        cases.push_back({"entry " + std::to_string(i) + " name without NUL", t, kTableNameUnterminated,
                         static_cast<int32_t>(i)});
        // Starts again from the valid table, so that the missing NUL does not carry over.
        t = valid;
        // Only the first byte is cleared: the rest of the old name stays behind the NUL and must
        // not count.
        t[offset] = '\0';
        cases.push_back({"entry " + std::to_string(i) + " name empty", t, kTableNameEmpty, static_cast<int32_t>(i)});
    }
    return cases;
}
