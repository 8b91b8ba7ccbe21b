/*
 * Adds up the size of a list of pieces and writes them in order, sending bytes held in memory
 * straight out and leaving file ranges to the output file to copy.
 */
#include "contents.h"

namespace {

uint64_t PieceSize(const ContentsPiece &piece)
{
    if (auto bytes = std::get_if<std::vector<unsigned char>>(&piece))
        return bytes->size();
    return std::get<FileRange>(piece).size;
}

} // namespace

uint64_t Contents::Size() const
{
    uint64_t size = 0;
    for (const auto &piece : pieces)
        size += PieceSize(piece);
    return size;
}

void Contents::WriteTo(OutputFile &out) const
{
    for (const auto &piece : pieces) {
        if (auto bytes = std::get_if<std::vector<unsigned char>>(&piece)) {
            out.Write(bytes->data(), bytes->size());
            continue;
        }
        const auto &range = std::get<FileRange>(piece);
        // The whole-file copy is given no offset, so a range marked wholeFile has its offset
        // ignored.
        if (range.wholeFile)
            out.CopyFrom(range.path, range.size);
        else
            out.CopyRange(range.path, range.offset, range.size);
    }
}
