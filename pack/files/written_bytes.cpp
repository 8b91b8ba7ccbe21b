#include "files/written_bytes.h"

#include <algorithm>
#include <cstring>

#include "base/error.h"
#include "files/range_reader.h"

namespace {

constexpr size_t kChunk = 1 << 20;

bool IsSkipped(uint64_t offset, const std::vector<WrittenBytes::Skipped> &skipped)
{
    for (const auto &range : skipped)
        if (offset >= range.offset && offset - range.offset < range.size)
            return true;
    return false;
}

} // namespace

void WrittenBytes::Add(const void *data, size_t size)
{
    const auto *bytes = static_cast<const unsigned char *>(data);
    if (pieces_.empty() || !std::holds_alternative<std::vector<unsigned char>>(pieces_.back().bytes))
        pieces_.push_back({size_, std::vector<unsigned char>()});
    auto &held = std::get<std::vector<unsigned char>>(pieces_.back().bytes);
    held.insert(held.end(), bytes, bytes + size);
    size_ += size;
}

void WrittenBytes::AddRange(const FileRange &range, const platform::FileStamp &stamp)
{
    pieces_.push_back({size_, Copied{range, stamp}});
    size_ += range.size;
}

void WrittenBytes::Patch(uint64_t offset, const void *data, size_t size)
{
    const auto *bytes = static_cast<const unsigned char *>(data);
    patches_.push_back({offset, std::vector<unsigned char>(bytes, bytes + size)});
}

// Compares expected, the bytes written at offset with the patches applied here, with file's.
std::optional<WrittenBytes::Difference> WrittenBytes::Compare(const platform::File &file, uint64_t offset,
                                                            std::vector<unsigned char> &expected,
                                                            const std::vector<Skipped> &skipped) const
{
    for (const auto &patch : patches_)
        for (size_t i = 0; i < patch.bytes.size(); i++)
            if (patch.offset + i >= offset && patch.offset + i - offset < expected.size())
                expected[static_cast<size_t>(patch.offset + i - offset)] = patch.bytes[i];
    std::vector<unsigned char> found(expected.size());
    size_t got = 0;
    while (got < found.size()) {
        size_t more = file.ReadAt(found.data() + got, found.size() - got, offset + got);
        if (more == 0)
            break;
        got += more;
    }
    if (got == found.size() && std::memcmp(found.data(), expected.data(), got) == 0)
        return std::nullopt;
    for (size_t i = 0; i < expected.size(); i++) {
        if (IsSkipped(offset + i, skipped))
            continue;
        if (i >= got)
            return Difference{offset + i, expected[i], std::nullopt};
        if (found[i] != expected[i])
            return Difference{offset + i, expected[i], found[i]};
    }
    return std::nullopt;
}

std::optional<WrittenBytes::Difference> WrittenBytes::FirstDifference(const platform::File &file,
                                                                     const std::vector<Skipped> &skipped) const
{
    std::vector<unsigned char> expected;
    for (const auto &piece : pieces_) {
        if (auto held = std::get_if<std::vector<unsigned char>>(&piece.bytes)) {
            for (size_t done = 0; done < held->size(); done += expected.size()) {
                size_t size = std::min(kChunk, held->size() - done);
                expected.assign(held->begin() + done, held->begin() + done + size);
                if (auto difference = Compare(file, piece.offset + done, expected, skipped))
                    return difference;
            }
            continue;
        }
        const Copied &copied = std::get<Copied>(piece.bytes);
        platform::File source = platform::File::OpenForReading(copied.range.path);
        if (source.Stamp() != copied.stamp)
            throw FileError(copied.range.path, "the file changed after it was copied into the output");
        RangeReader reader(copied.range, source);
        expected.resize(kChunk);
        uint64_t at = piece.offset;
        while (size_t got = reader.Read(expected.data(), kChunk)) {
            expected.resize(got);
            if (auto difference = Compare(file, at, expected, skipped))
                return difference;
            at += got;
            expected.resize(kChunk);
        }
    }
    return std::nullopt;
}
