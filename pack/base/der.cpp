/*
 * Reads DER by turning bytes into tag, contents and total size, then interpreting the contents as
 * times or object identifiers. One header parser does all the decoding of tags and lengths; the
 * tag-checking overload and the walk over siblings both go through it, and nested structures are
 * read by parsing an element's contents again. Malformed input ends in a thrown error carrying an
 * offset, as the view checks each read, and nothing is kept between calls.
 */
#include "base/der.h"

#include <cctype>
#include <optional>

namespace {

// More elements than any structure read here holds: a sequence of a crafted blob stops here.
constexpr size_t kMostChildren = 4096;

// A range that runs past the end counts as not digits rather than throwing, so callers can test
// text of unknown length.
bool Digits(const ByteView &text, size_t at, size_t count)
{
    for (size_t i = at; i < at + count; i++)
        if (!text.Has(i, 1) || !std::isdigit(text.U8(i)))
            return false;
    return true;
}

// Digits must have accepted the range first, as nothing here checks the characters; the callers'
// four digits at most cannot overflow an int.
int Number(const ByteView &text, size_t at, size_t count)
{
    int value = 0;
    for (size_t i = at; i < at + count; i++)
        value = value * 10 + (text.U8(i) - '0');
    return value;
}

std::string TwoDigits(int value) { return {char('0' + value / 10 % 10), char('0' + value % 10)}; }

std::string Text(const ByteView &bytes) { return {bytes.Data(), bytes.Data() + bytes.Size()}; }

int DaysInMonth(int year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    // A month out of range gives 0 before the table is indexed, since DerTime asks before it has
    // checked the month.
    return month < 1 || month > 12 ? 0 : kDays[month - 1] + (month == 2 && leap);
}

// The size of a GeneralizedTime's fraction of a second, its point included: zero when it has
// none, none when it is not as DER writes it (digits without trailing zeros).
std::optional<size_t> FractionSize(const DerElement &time)
{
    const ByteView &text = time.value;
    const size_t at = 14;
    if (time.tag != kDerGeneralizedTime || !text.Has(at, 1) || text.U8(at) != '.')
        return 0;
    size_t digits = 0;
    while (Digits(text, at + 1 + digits, 1))
        digits++;
    // The point is at at, so at + digits is the last digit: ".5" gives 2, while "." and ".50" are
    // refused.
    if (digits == 0 || text.U8(at + digits) == '0')
        return std::nullopt;
    return 1 + digits;
}

} // namespace

DerElement DerAt(const ByteView &bytes, size_t at)
{
    uint8_t tag = bytes.U8(at);
    if ((tag & 0x1f) == 0x1f)
        throw bytes.Error(at, "a DER tag of more than one byte");
    size_t length = bytes.U8(at + 1);
    size_t header = 2;
    // With the high bit set, the low seven bits count the length bytes that follow: 82 01 00 is a
    // length of 256 with a header of 4. A count of 0 would be the indefinite form.
    if (length & 0x80) {
        size_t count = length & 0x7f;
        if (count == 0 || count > 4)
            throw bytes.Error(at, "a DER length of " + std::to_string(count) + " bytes");
        length = 0;
        for (size_t i = 0; i < count; i++)
            length = length << 8 | bytes.U8(at + 2 + i);
        // DER has one encoding of each length: the shortest.
        if (length < 0x80 || length >> (8 * (count - 1)) == 0)
            throw bytes.Error(at, "a DER length of " + std::to_string(length) + " in " + std::to_string(count) +
                                      " bytes, not the fewest");
        header += count;
    }
    return {tag, bytes.Sub(at + header, length), header + length};
}

DerElement DerAt(const ByteView &bytes, size_t at, uint8_t tag)
{
    DerElement element = DerAt(bytes, at);
    if (element.tag != tag)
        throw bytes.Error(at, "DER tag " + std::to_string(element.tag) + " where " + std::to_string(tag) +
                                  " belongs");
    return element;
}

std::vector<DerElement> DerChildren(const ByteView &bytes)
{
    std::vector<DerElement> children;
    // An element takes at least its two header bytes, so the walk always advances; empty contents
    // give no children.
    for (size_t at = 0; at < bytes.Size(); at += children.back().size) {
        if (children.size() == kMostChildren)
            throw bytes.Error(at, "more than " + std::to_string(kMostChildren) + " DER elements");
        children.push_back(DerAt(bytes, at));
    }
    return children;
}

std::string DerTime(const DerElement &time)
{
    const ByteView &text = time.value;
    size_t year = time.tag == kDerUtcTime ? 2 : 4;
    size_t seconds = year + 10; // where what follows the seconds starts
    std::optional<size_t> fraction = FractionSize(time);
    // The order matters: digits and exact size are settled before the last character and the
    // fields are read. "20231114221320.5Z" has 14 digits, a fraction of 2 and the Z, 17 in all.
    if ((time.tag != kDerUtcTime && time.tag != kDerGeneralizedTime) || !Digits(text, 0, seconds) || !fraction ||
        text.Size() != seconds + *fraction + 1 || text.U8(text.Size() - 1) != 'Z')
        throw text.Error(0, "not a DER time");
    int y = Number(text, 0, year);
    // Two-digit years split at 50: 49 is 2049, 50 is 1950.
    if (time.tag == kDerUtcTime)
        y += y < 50 ? 2000 : 1900;
    int fields[5];
    for (int i = 0; i < 5; i++)
        fields[i] = Number(text, year + 2 * i, 2);
    const int highest[5] = {12, DaysInMonth(y, fields[0]), 23, 59, 59};
    for (int i = 0; i < 5; i++)
        if (fields[i] > highest[i] || (i < 2 && fields[i] == 0))
            throw text.Error(0, "a DER time out of range: " + Text(text));
    return std::to_string(y) + "-" + TwoDigits(fields[0]) + "-" + TwoDigits(fields[1]) + "T" + TwoDigits(fields[2]) +
           ":" + TwoDigits(fields[3]) + ":" + TwoDigits(fields[4]) + "Z";
}

std::string DerOid(const DerElement &oid)
{
    if (oid.tag != kDerOid || oid.value.Size() == 0)
        throw oid.value.Error(0, "not an object identifier");
    std::string dotted;
    uint64_t arc = 0;
    bool starting = true;
    for (size_t i = 0; i < oid.value.Size(); i++) {
        uint8_t byte = oid.value.U8(i);
        // Tested before the shift by 7, so an arc stays below 2^63 and never wraps.
        if (arc >> 56)
            throw oid.value.Error(i, "an object identifier's arc too long");
        if (starting && byte == 0x80)
            throw oid.value.Error(i, "an object identifier's arc with a leading zero, which DER has not");
        arc = arc << 7 | (byte & 0x7f);
        starting = !(byte & 0x80);
        if (!starting)
            continue;
        // The first number packs two arcs as 40 * first + second: 42 gives "1.2", 85 gives "2.5".
        if (dotted.empty())
            dotted = arc < 80 ? std::to_string(arc / 40) + "." + std::to_string(arc % 40)
                              : "2." + std::to_string(arc - 80);
        else
            dotted += "." + std::to_string(arc);
        arc = 0;
    }
    if (!starting)
        throw oid.value.Error(oid.value.Size() - 1, "an object identifier whose last arc is unfinished");
    return dotted;
}
