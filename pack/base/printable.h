// Outside text (paths, names, keys, values, lines of files, parsers' errors) as a message
// shows it: it can neither drive the terminal nor make a line of any length.
#ifndef PACK_BASE_PRINTABLE_H
#define PACK_BASE_PRINTABLE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The characters of outside text a message shows; the rest is cut with "…".
constexpr size_t kQuotedCharacters = 120;
// No cut: for listings, whose lines are whole names.
constexpr size_t kWholeText = SIZE_MAX;

// text with control characters escaped (C0 and DEL as "\n", "\t", "\x1b"; C1 as "\u009b"),
// bytes that are not UTF-8 as "\xNN", and cut past limit characters with "…".
std::string Quoted(std::string_view text, size_t limit = kQuotedCharacters);

// The same for bytes in no known encoding: every byte beyond ASCII as "\xNN".
std::string QuotedBytes(std::string_view bytes, size_t limit = kQuotedCharacters);

#endif
