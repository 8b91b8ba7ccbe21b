/*
 * Streams the file table straight to the output: the count, then a header and the data for each
 * input.
 */
#include "table_writer.h"

#include <cstring>

#include "file_table.h"

namespace {

void PutUint32(unsigned char *p, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

void WriteTable(OutputFile &out, const std::vector<InputFile> &inputs)
{
    unsigned char count[kTableHeaderSize];
    PutUint32(count, static_cast<uint32_t>(inputs.size()));
    out.Write(count, sizeof count);
    for (const auto &input : inputs) {
        // Zero-filled after the name, so the same inputs always give the same bytes.
        unsigned char header[kEntryHeaderSize] = {};
        std::memcpy(header, input.name.data(), input.name.size());
        PutUint32(header + kEntryNameSize, static_cast<uint32_t>(input.size));
        out.Write(header, sizeof header);
        // The header has already promised input.size bytes. Exactly that many must follow, or a
        // reader would look for the next entry at the wrong offset.
        out.CopyFrom(input.path, input.size);
    }
}
