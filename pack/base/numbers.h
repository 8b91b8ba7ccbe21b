// Small arithmetic and formatting shared by the readers and writers of launcher-pack.
#ifndef PACK_BASE_NUMBERS_H
#define PACK_BASE_NUMBERS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// A size in bytes as the help and messages name a bound: "64 KiB", "1.5 GiB", "4 GiB - 1".
inline std::string SizeText(uint64_t bytes)
{
    if (bytes % 1024 == 1023)
        return SizeText(bytes + 1) + " - 1";
    const char *const units[] = {"GiB", "MiB", "KiB"};
    for (int i = 0; i < 3; i++) {
        uint64_t unit = 1ull << (30 - 10 * i);
        if (bytes >= unit && bytes * 2 % unit == 0)
            return std::to_string(bytes / unit) + (bytes % unit ? ".5 " : " ") + units[i];
    }
    return std::to_string(bytes) + " bytes";
}

// items as a list in a sentence: "a, b, c" with last before the last one, such as " or ".
inline std::string WordList(const std::vector<std::string> &items, const char *last = ", ")
{
    std::string text;
    for (size_t i = 0; i < items.size(); i++)
        text += (i == 0 ? "" : i + 1 == items.size() ? last : ", ") + items[i];
    return text;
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
