#include "base/unicode.h"

std::optional<char32_t> NextUtf8(std::string_view text, size_t &at)
{
    auto byte = static_cast<unsigned char>(text[at]);
    size_t length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
    if (length == 0 || length > text.size() - at)
        return std::nullopt;
    char32_t code = length == 1 ? byte : byte & (0x7f >> length);
    for (size_t k = 1; k < length; k++) {
        auto next = static_cast<unsigned char>(text[at + k]);
        if ((next >> 6) != 2)
            return std::nullopt;
        code = code << 6 | (next & 0x3f);
    }
    static const char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10ffff || (code >= 0xd800 && code < 0xe000))
        return std::nullopt; // overlong, out of range, or a surrogate
    at += length;
    return code;
}

std::optional<char32_t> NextUtf16(std::u16string_view text, size_t &at)
{
    char32_t unit = text[at++];
    if (unit < 0xd800 || unit >= 0xe000)
        return unit;
    if (unit >= 0xdc00 || at == text.size() || text[at] < 0xdc00 || text[at] >= 0xe000)
        return std::nullopt;
    return 0x10000 + ((unit - 0xd800) << 10) + (text[at++] - 0xdc00);
}

void PutUtf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3f));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

void PutUtf16(std::u16string &out, char32_t code)
{
    if (code >= 0x10000) {
        out.push_back(static_cast<char16_t>(0xd800 + ((code - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xdc00 + ((code - 0x10000) & 0x3ff)));
    } else {
        out.push_back(static_cast<char16_t>(code));
    }
}
