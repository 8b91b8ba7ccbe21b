/*
 * Turns a file's bytes into UTF-8 text, choosing the decoder by the byte-order mark alone.
 * TextFileUtf8 drops the mark and hands the rest to FromUtf8 or FromUtf16, which walk it one code
 * point at a time and throw at the first fault. The text decoded so far doubles as the record of
 * position: NotText counts its line feeds to name the line.
 */
#include "base/text_file.h"

#include <algorithm>

#include "base/error.h"
#include "base/unicode.h"

namespace {

const char kWhatItMustBe[] = "; the file must be UTF-8, or UTF-16 with a byte-order mark (BOM)";

// "FILE:LINE: problem; the file must be ...", LINE that of the end of text, the part read.
PackError NotText(const std::filesystem::path &file, const std::string &text, const std::string &problem)
{
    auto line = std::count(text.begin(), text.end(), '\n') + 1;
    return PackError(PathInMessage(file) + ":" + std::to_string(line) + ": " + problem + kWhatItMustBe);
}

std::string FromUtf8(std::string_view bytes, const std::filesystem::path &file)
{
    std::string text;
    for (size_t at = 0; at < bytes.size();) {
        // NextUtf8 moves at past the sequence, so the bytes to copy are those from start up to the
        // new at.
        size_t start = at;
        auto code = NextUtf8(bytes, at);
        if (!code)
            throw NotText(file, text, "not UTF-8 text");
        // Zero is valid UTF-8, so the decoder lets it through. An "A" in UTF-16 LE is 41 00, which
        // stops here at its second byte.
        if (*code == 0)
            throw NotText(file, text, "a zero byte, as UTF-16 without a byte-order mark has");
        text.append(bytes.substr(start, at - start));
    }
    return text;
}

std::string FromUtf16(std::string_view bytes, bool bigEndian, const std::filesystem::path &file)
{
    std::u16string units;
    // A last odd byte is left out here and reported after decoding, when text is complete and
    // gives the line of the end.
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
        auto first = static_cast<unsigned char>(bytes[at]), second = static_cast<unsigned char>(bytes[at + 1]);
        // The bytes 41 00 make 0x0041 in little-endian order and 0x4100 in big-endian order.
        units.push_back(static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
    }
    std::string text;
    for (size_t at = 0; at < units.size();) {
        auto code = NextUtf16(units, at);
        if (!code)
            throw NotText(file, text, "not UTF-16 text: a surrogate without its other half");
        PutUtf8(text, *code);
    }
    if (bytes.size() % 2)
        throw NotText(file, text, "not UTF-16 text: an odd number of bytes");
    return text;
}

enum class Encoding { Utf8, Utf8Marked, Utf16Le, Utf16Be };

std::string_view AsText(const std::vector<unsigned char> &bytes)
{
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

// The encoding a byte-order mark names; UTF-8 without one.
Encoding MarkedEncoding(std::string_view bytes)
{
    // substr stops at the end of bytes, so a file shorter than the mark compares unequal.
    auto startsWith = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    return startsWith("\xef\xbb\xbf") ? Encoding::Utf8Marked
           : startsWith("\xff\xfe")   ? Encoding::Utf16Le
           : startsWith("\xfe\xff")   ? Encoding::Utf16Be
                                       : Encoding::Utf8;
}

} // namespace

bool HasByteOrderMark(const std::vector<unsigned char> &bytes)
{
    return MarkedEncoding(AsText(bytes)) != Encoding::Utf8;
}

std::string TextFileUtf8(const std::vector<unsigned char> &bytes, const std::filesystem::path &file)
{
    std::string_view all = AsText(bytes);
    switch (MarkedEncoding(all)) {
    case Encoding::Utf8Marked:
        return FromUtf8(all.substr(3), file);
    case Encoding::Utf16Le:
        return FromUtf16(all.substr(2), false, file);
    case Encoding::Utf16Be:
        return FromUtf16(all.substr(2), true, file);
    default:
        return FromUtf8(all, file);
    }
}
