/*
 * Builds PNG and .ico bytes in memory without an image or compression library. Png lays out raw
 * rows, wraps them in a zlib stream and puts that into checksummed chunks; MakePngIco sets such
 * pictures behind an icon directory and writes the file. PNG and zlib checksums and lengths are
 * big-endian here, while the icon's fields go through the base helpers.
 */
#include "icon_files.h"

#include <algorithm>

#include "base/little_endian.h"
#include "pack_tool.h"

namespace packtest {

namespace {

uint32_t Crc32(const std::string &bytes)
{
    uint32_t crc = 0xffffffff;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; bit++)
            crc = crc & 1 ? (crc >> 1) ^ 0xedb88320 : crc >> 1;
    }
    return ~crc;
}

std::string BigEndian32(uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

std::string Chunk(const std::string &type, const std::string &data)
{
    // The length counts the data alone, but the CRC covers type and data: the empty IEND has
    // length 0 and still a CRC over its four letters.
    return BigEndian32(static_cast<uint32_t>(data.size())) + type + data + BigEndian32(Crc32(type + data));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::string Zlib(const std::string &data)
{
    std::string out = "\x78\x01";
    // The at == 0 test gives empty data its one final block of length 0. A stored block's length
    // has 16 bits, so 70000 bytes make blocks of 65535 and 4465.
    for (size_t at = 0; at == 0 || at < data.size(); at += 0xffff) {
        size_t length = std::min<size_t>(0xffff, data.size() - at);
        bool last = at + length >= data.size();
        out += static_cast<char>(last ? 1 : 0);
        out += static_cast<char>(length);
        out += static_cast<char>(length >> 8);
        out += static_cast<char>(~length);
        out += static_cast<char>(~length >> 8);
        out += data.substr(at, length);
    }
    uint32_t a = 1, b = 0;
    for (unsigned char byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return out + BigEndian32(b << 16 | a);
}

} // namespace

std::string Png(unsigned size, unsigned seed)
{
    std::string rows;
    for (unsigned y = 0; y < size; y++) {
        rows += '\0'; // no filter
        for (unsigned x = 0; x < size; x++) {
            rows += static_cast<char>(x * 7 + seed);
            rows += static_cast<char>(y * 5 + seed * 3);
            rows += static_cast<char>((x ^ y) + seed);
            rows += static_cast<char>((x + y + seed) % 4 ? 255 : 0);
        }
    }
    // The explicit 5 keeps the zero bytes, at the first of which a plain literal would end.
    std::string header = BigEndian32(size) + BigEndian32(size) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n") + Chunk("IHDR", header) + Chunk("IDAT", Zlib(rows)) + Chunk("IEND", "");
}

fs::path MakePngIco(const fs::path &dir, const std::string &name, const std::vector<unsigned> &sizes)
{
    std::string ico(6 + 16 * sizes.size(), '\0');
    auto *directory = reinterpret_cast<unsigned char *>(ico.data());
    PutUint16(directory + 2, 1); // an icon
    PutUint16(directory + 4, static_cast<uint16_t>(sizes.size()));
    unsigned seed = static_cast<unsigned>(name.size());
    for (size_t i = 0; i < sizes.size(); i++) {
        std::string png = Png(sizes[i], seed++);
        unsigned char *entry = directory + 6 + 16 * i;
        entry[0] = entry[1] = static_cast<unsigned char>(sizes[i] % 256); // 0 for 256
        PutUint16(entry + 4, 1);                                          // planes
        PutUint16(entry + 6, 32);                                         // bits a pixel
        PutUint32(entry + 8, static_cast<uint32_t>(png.size()));
        // ico still ends just before this picture, so its size is the picture's offset: 6 + 16 =
        // 22 in an icon of one image.
        PutUint32(entry + 12, static_cast<uint32_t>(ico.size()));
        ico += png;
        // The append may have moved the buffer, so the pointer is taken afresh for the next entry.
        directory = reinterpret_cast<unsigned char *>(ico.data());
    }
    WriteBytes(dir / name, ico);
    return dir / name;
}

} // namespace packtest
