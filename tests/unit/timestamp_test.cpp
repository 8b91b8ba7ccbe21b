// SOURCE_DATE_EPOCH as the time it gives, in UTC: the edges of the range, leap days and the
// centuries that are and are not leap years; anything but decimal seconds refused.
#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
#include "base/timestamp.h"

namespace {

TEST(Timestamp, GivesTheTimeInUtc)
{
    const struct {
        const char *epoch, *time;
    } cases[] = {
        {"0", "1970-01-01T00:00:00Z"},
        {"1700000000", "2023-11-14T22:13:20Z"},
        {"951782400", "2000-02-29T00:00:00Z"},  // 2000 is a leap year
        {"4107542399", "2100-02-28T23:59:59Z"}, // 2100 is not
        {"4107542400", "2100-03-01T00:00:00Z"},
        {"1704067199", "2023-12-31T23:59:59Z"},
        {"000000000042", "1970-01-01T00:00:42Z"},
        {"253402300799", "9999-12-31T23:59:59Z"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UtcTimestamp(SourceDateEpoch(c.epoch)), c.time) << c.epoch;
}

// Before 1970, as a certificate's dates may be: days counted down, and four digits a year.
TEST(Timestamp, GivesTimesBefore1970)
{
    EXPECT_EQ(UtcTimestamp(-1), "1969-12-31T23:59:59Z");
    EXPECT_EQ(UtcTimestamp(-631152000), "1950-01-01T00:00:00Z");
    EXPECT_EQ(UtcTimestamp(-2203891200), "1900-03-01T00:00:00Z"); // 1900 is not a leap year
    EXPECT_EQ(UtcTimestamp(-59011459200), "0100-01-01T00:00:00Z");
}

TEST(Timestamp, RefusesAnythingButSeconds)
{
    for (const char *epoch : {"", "-1", "+5", " 5", "5 ", "1e9", "0x10", "253402300800", "18446744073709551616",
                              "1700000000.5"}) {
        try {
            SourceDateEpoch(epoch);
            ADD_FAILURE() << epoch << " was taken";
        } catch (const PackError &error) {
            EXPECT_EQ(std::string(error.what()).rfind("SOURCE_DATE_EPOCH=", 0), 0u) << error.what();
        }
    }
}

} // namespace
