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

// text with control characters escaped (C0 and DEL as "\n", "\t", "\x1b"; C1 as "\u009b";
// characters that show nothing yet change how text reads, such as U+202E, as "\u202e"),
// bytes that are not UTF-8 as "\xNN", a backslash as "\\", and cut past limit characters
// with "…".
std::string Quoted(std::string_view text, size_t limit = kQuotedCharacters);

// A path, escaped as Quoted escapes text but for the host's separator (a backslash on
// Windows, shown as it is), and past limit characters cut in the middle: the
// start, "…", then whole what follows keepFrom or the last separator ('/' or '\\'), whichever
// comes first, so that the file's name, and where two paths differ, are what is kept.
std::string QuotedPath(std::string_view path, size_t keepFrom = SIZE_MAX, size_t limit = kQuotedCharacters);

// The same for bytes in no known encoding: every byte beyond ASCII as "\xNN".
std::string QuotedBytes(std::string_view bytes, size_t limit = kQuotedCharacters);

// A line made of text already quoted (a message, a finding), as it is shown: escaped as Quoted
// escapes, but its backslashes kept, which are its escapes or were doubled when quoted.
std::string ShownLine(std::string_view line);

#endif
