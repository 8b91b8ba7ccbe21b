/*
 * Treats contents as an ordered list of pieces, each either bytes held in memory or a range of a
 * file on disk. The total size comes from the recorded sizes without opening a file, writing hands
 * file ranges to the output by path, and reading gathers all the pieces into one vector.
 */
#include "output/contents.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "base/error.h"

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
        // CopyFrom starts at offset 0 and throws if the file holds more than size bytes; CopyRange
        // accepts bytes after the range.
        if (range.wholeFile)
            out.CopyFrom(range.path, range.size);
        else
            out.CopyRange(range.path, range.offset, range.size);
    }
}

std::vector<unsigned char> Contents::Read() const
{
    std::vector<unsigned char> bytes;
    for (const auto &piece : pieces) {
        if (auto held = std::get_if<std::vector<unsigned char>>(&piece)) {
            bytes.insert(bytes.end(), held->begin(), held->end());
            continue;
        }
        const auto &range = std::get<FileRange>(piece);
        std::ifstream in(range.path, std::ios::binary);
        if (!in)
            throw FileError(range.path, std::string("cannot open: ") + std::strerror(errno));
        // The old size marks where this piece starts. The pointer is taken after resize, which may
        // move the storage.
        size_t at = bytes.size();
        bytes.resize(at + range.size);
        // A file that ends before the range does fails the read, so a short piece is never
        // returned.
        if (!in.seekg(static_cast<std::streamoff>(range.offset)) ||
            !in.read(reinterpret_cast<char *>(bytes.data() + at), static_cast<std::streamsize>(range.size)))
            throw FileError(range.path, "cannot read " + std::to_string(range.size) + " bytes at offset " +
                                                     std::to_string(range.offset));
    }
    return bytes;
}

std::vector<unsigned char> ReadWholeFile(const std::filesystem::path &path)
{
    std::error_code ec;
    // Directories are refused first, since what file_size gives for one depends on the platform.
    if (std::filesystem::is_directory(path, ec))
        throw FileError(path, "is a directory");
    uint64_t size = std::filesystem::file_size(path, ec);
    if (ec)
        throw FileError(path, "cannot read: " + ec.message());
    return Contents{{FileRange{path, 0, size, true}}}.Read();
}
