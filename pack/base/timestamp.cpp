#include "base/timestamp.h"

#include <cstdio>

#include "base/error.h"

uint64_t SourceDateEpoch(std::string_view text)
{
    uint64_t seconds = 0;
    // Twelve digits are enough for kLatestTimestamp and cannot overflow the 64-bit sum.
    bool digits = !text.empty() && text.size() <= 12;
    for (char c : text) {
        digits = digits && c >= '0' && c <= '9';
        if (digits)
            seconds = seconds * 10 + static_cast<uint64_t>(c - '0');
    }
    if (!digits || seconds > kLatestTimestamp)
        throw PackError("SOURCE_DATE_EPOCH=" + Quoted(std::string(text)) +
                        ": not a number of seconds since 1970 up to " + std::to_string(kLatestTimestamp));
    return seconds;
}

std::string UtcTimestamp(int64_t seconds)
{
    // Days to a civil date in the proleptic Gregorian calendar, by eras of 400 years of 146,097
    // days that start on 1 March; before 1970 too, as a certificate's dates may be.
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t time = seconds - days * 86400;
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    int64_t year = era * 400 + yearOfEra + (month <= 2 ? 1 : 0);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(year),
                  static_cast<int>(month), static_cast<int>(day), static_cast<int>(time / 3600),
                  static_cast<int>(time / 60 % 60), static_cast<int>(time % 60));
    return text;
}
