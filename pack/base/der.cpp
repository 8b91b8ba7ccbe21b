/*
 * Splits DER bytes into tag, contents and total size, and turns times and object identifiers into
 * text. The reads go through ByteView, so a length that runs past the end throws there. DerAt
 * reads one element without descending into it; DerChildren steps over siblings by their total
 * size, and a caller goes deeper by passing an element's value on. IsoTime stands apart and works
 * on a plain count of seconds.
 */
#include "base/der.h"

#include <cctype>

namespace {

// More elements than any structure read here holds: a sequence of a crafted blob stops here.
constexpr size_t kMostChildren = 4096;

// Text that is too short gives false here instead of ByteView's exception, so the caller words the
// error.
bool Digits(const ByteView &text, size_t at, size_t count)
{
    for (size_t i = at; i < at + count; i++)
        if (!text.Has(i, 1) || !std::isdigit(text.U8(i)))
            return false;
    return true;
}

// Digits must have accepted the range first, as characters are not checked again.
int Number(const ByteView &text, size_t at, size_t count)
{
    int value = 0;
    for (size_t i = at; i < at + count; i++)
        value = value * 10 + (text.U8(i) - '0');
    return value;
}

std::string TwoDigits(int value) { return {char('0' + value / 10 % 10), char('0' + value % 10)}; }

} // namespace

DerElement DerAt(const ByteView &bytes, size_t at)
{
    uint8_t tag = bytes.U8(at);
    if ((tag & 0x1f) == 0x1f)
        throw bytes.Error(at, "a DER tag of more than one byte");
    size_t length = bytes.U8(at + 1);
    size_t header = 2;
    // The long form: for 82 01 0a, count is 2, length becomes 266 and header 4, so the whole
    // element takes 270 bytes.
    if (length & 0x80) {
        size_t count = length & 0x7f;
        // A count of 0 marks an indefinite length, which DER forbids.
        if (count == 0 || count > 4)
            throw bytes.Error(at, "a DER length of " + std::to_string(count) + " bytes");
        length = 0;
        for (size_t i = 0; i < count; i++)
            length = length << 8 | bytes.U8(at + 2 + i);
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
    // An element takes at least its two header bytes, so at always advances.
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
    if ((time.tag != kDerUtcTime && time.tag != kDerGeneralizedTime) || !Digits(text, 0, year + 10))
        throw text.Error(0, "not a DER time");
    int y = Number(text, 0, year);
    // Two-digit years pivot at 50: 49 is 2049, 50 is 1950.
    if (time.tag == kDerUtcTime)
        y += y < 50 ? 2000 : 1900;
    std::string iso = std::to_string(y) + "-" + TwoDigits(Number(text, year, 2)) + "-" +
                      TwoDigits(Number(text, year + 2, 2)) + "T" + TwoDigits(Number(text, year + 4, 2)) + ":" +
                      TwoDigits(Number(text, year + 6, 2)) + ":" + TwoDigits(Number(text, year + 8, 2)) + "Z";
    return iso;
}

std::string DerOid(const DerElement &oid)
{
    if (oid.tag != kDerOid || oid.value.Size() == 0)
        throw oid.value.Error(0, "not an object identifier");
    std::string dotted;
    uint64_t arc = 0;
    for (size_t i = 0; i < oid.value.Size(); i++) {
        uint8_t byte = oid.value.U8(i);
        // Tested before the shift: an arc below 2^56 still fits in 64 bits after gaining seven
        // more.
        if (arc >> 56)
            throw oid.value.Error(i, "an object identifier's arc too long");
        arc = arc << 7 | (byte & 0x7f);
        if (byte & 0x80)
            continue;
        // The first number packs two arcs as 40 * first + second. So 2a (42) gives "1.2", and 86
        // 48 then adds 6 * 128 + 72, ".840".
        if (dotted.empty())
            dotted = arc < 80 ? std::to_string(arc / 40) + "." + std::to_string(arc % 40)
                              : "2." + std::to_string(arc - 80);
        else
            dotted += "." + std::to_string(arc);
        arc = 0;
    }
    return dotted;
}

std::string IsoTime(int64_t seconds)
{
    // Days to a civil date in the proleptic Gregorian calendar, by eras of 400 years.
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    // Days were rounded down, so rest is never negative: -1 second is day -1 with rest 86399,
    // 23:59:59 on 1969-12-31.
    int64_t rest = seconds - days * 86400;
    // Counts from 0000-03-01 instead of 1970-01-01; with years starting in March, a leap day comes
    // last.
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months from March as 0; five of them from March span 153 days.
    int64_t shifted = (5 * dayOfYear + 2) / 153;
    int day = int(dayOfYear - (153 * shifted + 2) / 5 + 1);
    int month = int(shifted < 10 ? shifted + 3 : shifted - 9);
    // January and February close the March-based year, so they belong to the next civil one: 0
    // seconds gives era 4, yearOfEra 369 and month 1, hence 1970.
    int64_t year = yearOfEra + era * 400 + (month <= 2);
    return std::to_string(year) + "-" + TwoDigits(month) + "-" + TwoDigits(day) + "T" + TwoDigits(int(rest / 3600)) +
           ":" + TwoDigits(int(rest / 60 % 60)) + ":" + TwoDigits(int(rest % 60)) + "Z";
}
