// Small arithmetic and formatting shared by the readers and writers of launcher-pack.
#ifndef PACK_BASE_NUMBERS_H
#define PACK_BASE_NUMBERS_H

#include <cstdint>
#include <string>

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

#endif
