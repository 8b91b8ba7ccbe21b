// Code points in and out of UTF-8 and UTF-16, checked: the one decoder of each for every
// reader of text in launcher-pack.
#ifndef PACK_BASE_UNICODE_H
#define PACK_BASE_UNICODE_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The code point of the UTF-8 sequence at at, and at moved past it; none, at unchanged, for
// bytes that are not UTF-8 (cut short, overlong, a surrogate or past U+10FFFF).
std::optional<char32_t> NextUtf8(std::string_view text, size_t &at);

// The code point of the UTF-16 unit or surrogate pair at at, and at moved past it; none, at
// moved past the unit, for a surrogate without its other half.
std::optional<char32_t> NextUtf16(std::u16string_view text, size_t &at);

void PutUtf8(std::string &out, char32_t code);

// Whether code is a character that shows nothing yet changes how the text around it reads:
// Unicode's format characters (Cf: bidirectional overrides and isolates, zero-width spaces
// and joiners, the byte-order mark, tags) and the line and paragraph separators.
bool IsInvisibleControl(char32_t code);
void PutUtf16(std::u16string &out, char32_t code);

// The length of the UTF-8 sequence at at, or 0 for bytes that are not UTF-8 there.
size_t SequenceLength(std::string_view text, size_t at);

// text in UTF-16; none when it is not UTF-8.
std::optional<std::u16string> Utf16FromUtf8(std::string_view text);
// text in UTF-8, for display: an unpaired surrogate shows as U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);

#endif
