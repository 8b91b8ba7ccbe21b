/*
 * Lays out the file table as a list of pieces, the count and then a header and a data range for
 * each input, so no file data is held in memory here.
 */
#include "table/table_writer.h"

#include <cstring>

#include "base/little_endian.h"
#include "file_table.h"

Contents TableContents(const std::vector<InputFile> &inputs)
{
    Contents table;
    std::vector<unsigned char> count(kTableHeaderSize);
    PutUint32(count.data(), static_cast<uint32_t>(inputs.size()));
    table.pieces.push_back(std::move(count));
    for (const auto &input : inputs) {
        // Zero-filled after the name, so the same inputs always give the same bytes.
        std::vector<unsigned char> header(kEntryHeaderSize);
        // The name must be at most kMaxNameLength (31) bytes, so that a zero is left behind it as
        // its terminator.
        std::memcpy(header.data(), input.name.data(), input.name.size());
        PutUint32(header.data() + kEntryNameSize, static_cast<uint32_t>(input.size));
        table.pieces.push_back(std::move(header));
        table.pieces.push_back(FileRange{input.path, 0, input.size, true});
    }
    return table;
}

void WriteTable(OutputFile &out, const std::vector<InputFile> &inputs)
{
    TableContents(inputs).WriteTo(out);
}
