/*
 * Measures, writes or reads back a list of pieces, each either bytes in memory or a range of a
 * file, and separately loads a whole file under a size bound. File ranges are opened only when
 * their bytes are needed, so a file that has changed in the meantime is detected at that point.
 */
#include "files/contents.h"

#include <algorithm>
#include <new>

#include "base/error.h"
#include "platform/platform.h"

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
        if (range.wholeFile)
            out.CopyFrom(range.path, range.size);
        else
            out.CopyRange(range.path, range.offset, range.size);
    }
}

// Returns the first most bytes, or everything if there is less. With most 10 and pieces of 6 and 8
// bytes, it takes 6, then 4 of the second.
std::vector<unsigned char> Contents::Read(uint64_t most) const
{
    std::vector<unsigned char> bytes;
    for (const auto &piece : pieces) {
        // Cannot wrap below zero, as each piece adds at most the room left.
        uint64_t room = most - bytes.size();
        if (auto held = std::get_if<std::vector<unsigned char>>(&piece)) {
            bytes.insert(bytes.end(), held->begin(), held->begin() + std::min<uint64_t>(room, held->size()));
            continue;
        }
        const auto &range = std::get<FileRange>(piece);
        size_t size = static_cast<size_t>(std::min(room, range.size));
        platform::File in = platform::File::OpenForReading(range.path);
        size_t at = bytes.size();
        bytes.resize(at + size);
        if (in.ReadAt(bytes.data() + at, size, range.offset) != size)
            throw FileError(range.path, "cannot read " + std::to_string(size) + " bytes at offset " +
                                            std::to_string(range.offset) + ": the file is shorter");
    }
    return bytes;
}

// Refuses a file over most bytes before allocating for it; what names the kind of file in the
// message.
std::vector<unsigned char> ReadWholeFile(const std::filesystem::path &path, uint64_t most, const std::string &what)
{
    platform::File in = platform::File::OpenForReading(path);
    std::error_code ec;
    uint64_t size = std::filesystem::file_size(path, ec);
    if (ec)
        throw FileError(path, "cannot read: " + platform::ErrorText(ec, path));
    if (size > most)
        throw FileError(path, std::to_string(size) + " bytes, more than " + what + " may hold (" +
                                  std::to_string(most) + " bytes)");
    std::vector<unsigned char> bytes;
    try {
        // The extra byte reveals growth: for a size of 100, reading 101 means the file grew and 99
        // that it shrank since it was measured.
        bytes.resize(static_cast<size_t>(size) + 1);
    } catch (const std::bad_alloc &) {
        throw FileError(path, "not enough memory to read its " + std::to_string(size) + " bytes");
    }
    size_t got = in.ReadAt(bytes.data(), bytes.size(), 0);
    if (got != size)
        throw got > size ? FileGrew(path) : FileShrank(path);
    // Drops the extra byte, which was never filled.
    bytes.pop_back();
    return bytes;
}
