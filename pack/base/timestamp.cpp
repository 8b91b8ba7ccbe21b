/*
 * Reads SOURCE_DATE_EPOCH as a count of seconds and writes such a count as a UTC date by integer
 * arithmetic, with no use of the host's time zone. The limit SourceDateEpoch enforces keeps the
 * year within the four digits UtcTimestamp prints.
 */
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

std::string UtcTimestamp(uint64_t seconds)
{
    // The civil date of a day count, in 400-year eras of 146,097 days that start on 1 March.
    uint64_t days = seconds / 86400 + 719468, era = days / 146097, dayOfEra = days % 146097;
    // Leap days are taken out before dividing: day 1460 is the 29 February that ends year 3, and
    // (1460 - 1) / 365 is 3 where 1460 / 365 would be 4.
    uint64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    uint64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    uint64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    uint64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    uint64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    // January and February end a year that began in March, hence the 1: second 0 gives 1600 + 369
    // + 1 = 1970.
    uint64_t year = era * 400 + yearOfEra + (month <= 2 ? 1 : 0);
    uint64_t time = seconds % 86400;
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", static_cast<unsigned>(year),
                  static_cast<unsigned>(month), static_cast<unsigned>(day), static_cast<unsigned>(time / 3600),
                  static_cast<unsigned>(time / 60 % 60), static_cast<unsigned>(time % 60));
    return text;
}
