/*
 * Parses the file table in place, without copying or allocating. CheckFileTable reads the count
 * and then follows each entry's next offset through ReadFileEntry, recording where it stopped.
 * Callers that want the entries repeat that walk themselves, starting at kTableHeaderSize.
 */
#include "file_table.h"

// Assembled byte by byte because entries follow data of any length and so may be unaligned.
static uint32_t ReadUint32(const unsigned char *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

TableError ReadFileCount(const unsigned char *table, uint32_t tableSize, int32_t *count)
{
    if (tableSize < kTableHeaderSize)
        return kTableNoCount;
    // Read as signed, so FF FF FF FF is -1 and is refused below.
    int32_t value = (int32_t)ReadUint32(table);
    if (value <= 0)
        return kTableBadCount;
    *count = value;
    return kTableOk;
}

TableError ReadFileEntry(const unsigned char *table, uint32_t tableSize, uint32_t offset,
                         FileEntry *entry)
{
    // Written as subtractions from tableSize so that no sum can wrap.
    if (offset > tableSize || tableSize - offset < kEntryHeaderSize)
        return kTableEntryTruncated;
    const unsigned char *header = table + offset;
    uint32_t nameLength = 0;
    // The bound is tested first, so the scan never leaves the name field.
    while (nameLength < kEntryNameSize && header[nameLength] != 0)
        nameLength++;
    if (nameLength == kEntryNameSize)
        return kTableNameUnterminated;
    if (nameLength == 0)
        return kTableNameEmpty;
    uint32_t size = ReadUint32(header + kEntryNameSize);
    // The header is known to fit, so this cannot wrap. With a table of 100 bytes and an entry at
    // 4, up to 60 bytes of data are accepted.
    if (tableSize - offset - kEntryHeaderSize < size)
        return kTableDataTruncated;
    entry->name = (const char *)header;
    entry->nameLength = nameLength;
    entry->size = size;
    entry->data = header + kEntryHeaderSize;
    // At most tableSize after the check above, so the sum cannot overflow.
    entry->next = offset + kEntryHeaderSize + size;
    return kTableOk;
}

TableError CheckFileTable(const unsigned char *table, uint32_t tableSize, TableCheck *check)
{
    // Set first so that every field has a value even when the count cannot be read.
    check->count = 0;
    check->entry = 0;
    check->offset = 0;
    check->longestName = 0;
    check->error = ReadFileCount(table, tableSize, &check->count);
    if (check->error != kTableOk)
        return check->error;
    uint32_t offset = kTableHeaderSize;
    for (int32_t i = 0; i < check->count; i++) {
        FileEntry entry;
        // Recorded before the read, so that a failure leaves the index and offset of the entry at
        // fault.
        check->entry = i;
        check->offset = offset;
        check->error = ReadFileEntry(table, tableSize, offset, &entry);
        if (check->error != kTableOk)
            return check->error;
        if (entry.nameLength > check->longestName)
            check->longestName = entry.nameLength;
        offset = entry.next;
    }
    check->offset = offset;
    return kTableOk;
}

const char *TableErrorText(TableError error)
{
    switch (error) {
    case kTableOk: return "well-formed";
    case kTableNoCount: return "count field runs past the end of the table";
    case kTableBadCount: return "count is not a positive number";
    case kTableEntryTruncated: return "name and size fields run past the end of the table";
    case kTableNameUnterminated: return "name has no NUL within its 32 bytes";
    case kTableNameEmpty: return "name is empty";
    case kTableDataTruncated: return "data runs past the end of the table";
    }
    // Reached only by a value outside the enumeration.
    return "unknown error";
}
