/*
 * Converts between code points and their UTF-8 and UTF-16 forms. NextUtf8 and NextUtf16 decode one
 * code point at a position they advance, PutUtf8 and PutUtf16 append one, and the whole-string
 * conversions loop over such a pair. The decoders read text[at] without a check, so at must be
 * below the length. The encoders check nothing either and rely on being given a valid code point.
 */
#include "base/unicode.h"

std::optional<char32_t> NextUtf8(std::string_view text, size_t &at)
{
    auto byte = static_cast<unsigned char>(text[at]);
    // The lead byte's high bits give the length: 0xe2 >> 4 is 14, so three bytes. A continuation
    // byte (10xxxxxx) fits no case and gives 0.
    size_t length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
    if (length == 0 || length > text.size() - at)
        return std::nullopt;
    // The mask keeps the lead byte's payload, 0x0f for length 3. For e2 82 ac the code grows from
    // 0x2 to 0x82 to 0x20ac.
    char32_t code = length == 1 ? byte : byte & (0x7f >> length);
    for (size_t k = 1; k < length; k++) {
        auto next = static_cast<unsigned char>(text[at + k]);
        if ((next >> 6) != 2)
            return std::nullopt;
        code = code << 6 | (next & 0x3f);
    }
    // The least code each length may carry, indexed by length: c0 80 decodes to 0, below 0x80, and
    // is refused, so each character has one spelling.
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
    // Fails for a low surrogate that comes first, and for a high one at the end or before anything
    // but a low one. The unit after it is not consumed, so the next call decodes it by itself.
    if (unit >= 0xdc00 || at == text.size() || text[at] < 0xdc00 || text[at] >= 0xe000)
        return std::nullopt;
    // d83d de00 gives 0x10000 + 0xf400 + 0x200 = 0x1f600.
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

bool IsInvisibleControl(char32_t code)
{
    // General category Cf as of Unicode 15.1, and U+2028 and U+2029 (Zl, Zp).
    static const char32_t kRanges[][2] = {
        {0x00ad, 0x00ad},   {0x0600, 0x0605},   {0x061c, 0x061c},   {0x06dd, 0x06dd},   {0x070f, 0x070f},
        {0x0890, 0x0891},   {0x08e2, 0x08e2},   {0x180e, 0x180e},   {0x200b, 0x200f},   {0x2028, 0x202e},
        {0x2060, 0x2064},   {0x2066, 0x206f},   {0xfeff, 0xfeff},   {0xfff9, 0xfffb},   {0x110bd, 0x110bd},
        {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a}, {0xe0001, 0xe0001},
        {0xe0020, 0xe007f},
    };
    for (const auto &range : kRanges)
        if (code >= range[0] && code <= range[1])
            return true;
    return false;
}

size_t SequenceLength(std::string_view text, size_t at)
{
    // NextUtf8 advances a copy, and the distance is at least 1 on success, so 0 can stand for
    // failure.
    size_t next = at;
    return NextUtf8(text, next) ? next - at : 0;
}

std::optional<std::u16string> Utf16FromUtf8(std::string_view text)
{
    std::u16string out;
    for (size_t at = 0; at < text.size();) {
        auto code = NextUtf8(text, at);
        if (!code)
            return std::nullopt;
        PutUtf16(out, *code);
    }
    return out;
}

std::string Utf8FromUtf16(std::u16string_view text)
{
    std::string out;
    // Ends even on broken text, because NextUtf16 moves past at least one unit when it fails too.
    for (size_t at = 0; at < text.size();)
        PutUtf8(out, NextUtf16(text, at).value_or(0xfffd));
    return out;
}
