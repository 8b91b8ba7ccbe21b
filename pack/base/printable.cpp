#include "base/printable.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/unicode.h"

namespace {

// Whether a backslash in a path is the host's separator, which a path shows as it is. Any other
// backslash is doubled, so that "\\x41" is a backslash and "x41", and "\x41" one byte.
constexpr bool kBackslashSeparates = std::filesystem::path::preferred_separator == '\\';

std::string Escaped(const char *prefix, unsigned value, int digits)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text = prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        text += kDigits[(value >> shift) & 15];
    return text;
}

// How a backslash is shown: doubled, as it is where it separates a path's folders, or as it is
// in text already quoted.
enum class Backslash { kDoubled, kPath, kKept };

// One character of text at at, as shown, in shown; returns the bytes it took.
size_t ShowCharacter(std::string_view text, size_t at, bool utf8, Backslash backslash, std::string &shown)
{
    auto byte = static_cast<unsigned char>(text[at]);
    size_t next = at;
    std::optional<char32_t> code = utf8 || byte < 0x80 ? NextUtf8(text, next) : std::nullopt;
    if (!code) {
        shown += Escaped("\\x", byte, 2);
        return 1;
    }
    if (*code == '\\' && (backslash == Backslash::kDoubled || (backslash == Backslash::kPath && !kBackslashSeparates)))
        shown += "\\\\";
    else if (*code == '\n' || *code == '\r' || *code == '\t')
        shown += *code == '\n' ? "\\n" : *code == '\r' ? "\\r" : "\\t";
    else if (*code < 0x20 || *code == 0x7f)
        shown += Escaped("\\x", byte, 2);
    else if ((*code >= 0x80 && *code < 0xa0) || IsInvisibleControl(*code))
        shown += *code > 0xffff ? Escaped("\\U", *code, 8) : Escaped("\\u", *code, 4);
    else
        shown.append(text, at, next - at);
    return next - at;
}

std::string Show(std::string_view text, size_t limit, bool utf8, Backslash backslash = Backslash::kDoubled)
{
    std::string shown;
    size_t at = 0;
    for (size_t characters = 0; at < text.size() && characters < limit; characters++)
        at += ShowCharacter(text, at, utf8, backslash, shown);
    if (at < text.size())
        shown += u8"…";
    return shown;
}

// Where each character of text starts, as Show steps through them, and text's end last.
std::vector<size_t> CharacterStarts(std::string_view text)
{
    std::vector<size_t> starts;
    for (size_t at = 0; at < text.size(); at += std::max<size_t>(SequenceLength(text, at), 1))
        starts.push_back(at);
    starts.push_back(text.size());
    return starts;
}

// The characters of text from first to last (indices into starts), shown whole.
std::string ShowCharacters(std::string_view text, const std::vector<size_t> &starts, size_t first, size_t last)
{
    return Show(text.substr(starts[first], starts[last] - starts[first]), kWholeText, true, Backslash::kPath);
}

} // namespace

std::string QuotedPath(std::string_view path, size_t keepFrom, size_t limit)
{
    std::vector<size_t> starts = CharacterStarts(path);
    size_t count = starts.size() - 1;
    if (count <= limit)
        return Show(path, kWholeText, true, Backslash::kPath);
    auto index = [&](size_t at) {
        return static_cast<size_t>(std::lower_bound(starts.begin(), starts.end(), at) - starts.begin());
    };
    size_t last = path.find_last_of("/\\");
    last = last == std::string_view::npos ? 0 : index(last);
    // At least this much of the start, which says where the file is; a difference within it
    // shows there.
    const size_t kLeast = limit / 4;
    size_t tail = std::min(index(keepFrom), last);
    if (tail <= kLeast)
        tail = last;
    if (count - tail + kLeast <= limit)
        return ShowCharacters(path, starts, 0, limit - (count - tail)) + u8"…" +
               ShowCharacters(path, starts, tail, count);
    // What is kept is too long itself: its start, where paths differ, and its end, the name's.
    return ShowCharacters(path, starts, 0, kLeast) + u8"…" + ShowCharacters(path, starts, tail, tail + limit / 2) +
           u8"…" + ShowCharacters(path, starts, count - kLeast, count);
}

std::string Quoted(std::string_view text, size_t limit) { return Show(text, limit, true); }

std::string QuotedBytes(std::string_view bytes, size_t limit) { return Show(bytes, limit, false); }

std::string ShownLine(std::string_view line) { return Show(line, kWholeText, true, Backslash::kKept); }
