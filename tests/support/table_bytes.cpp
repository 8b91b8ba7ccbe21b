#include "table_bytes.h"

#include "file_table.h"

void SetUint32(std::string &table, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        table[offset + i] = static_cast<char>(value >> (8 * i));
}

std::string MakeTable(const std::vector<TestEntry> &entries)
{
    std::string table(kTableHeaderSize, '\0');
    SetUint32(table, 0, static_cast<uint32_t>(entries.size()));
    for (const auto &entry : entries) {
        std::string header(kEntryHeaderSize, '\0');
        header.replace(0, entry.name.size(), entry.name);
        SetUint32(header, kEntryNameSize, static_cast<uint32_t>(entry.data.size()));
        table += header.substr(0, kEntryHeaderSize) + entry.data;
    }
    return table;
}

size_t EntryOffset(const std::vector<TestEntry> &entries, size_t index)
{
    size_t offset = kTableHeaderSize;
    for (size_t i = 0; i < index; i++)
        offset += kEntryHeaderSize + entries[i].data.size();
    return offset;
}

std::string TestBytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i++)
        bytes[i] = static_cast<char>(((i + seed * 0x9e3779b9ull) * 2654435761u) >> 13);
    return bytes;
}

std::string TableResourceKey()
{
    return "'" FILE_TABLE_TYPE "'/" + std::to_string(FILE_TABLE_ID) + "/" + std::to_string(FILE_TABLE_LANGUAGE);
}

std::vector<std::string> TableResourceOptions()
{
    return {"--type=" FILE_TABLE_TYPE, "--name=" + std::to_string(FILE_TABLE_ID)};
}
