// Small arithmetic and formatting shared by the readers and writers of launcher-pack.
#ifndef PACK_BASE_NUMBERS_H
#define PACK_BASE_NUMBERS_H

#include <cstdint>
#include <string>
#include <string_view>

// value rounded up to a multiple of alignment.
inline uint64_t AlignUp(uint64_t value, uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// For messages: "0x14c".
inline std::string Hex(uint64_t value)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[value % 16]);
        value /= 16;
    } while (value);
    return "0x" + text;
}

// Bytes in lower-case hex, two digits each: "e9" for the byte 0xe9.
inline std::string HexBytes(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

#endif
