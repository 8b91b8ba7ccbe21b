// Times given as SOURCE_DATE_EPOCH, the convention of reproducible builds, and written as
// ISO 8601 in UTC.
#ifndef PACK_BASE_TIMESTAMP_H
#define PACK_BASE_TIMESTAMP_H

#include <cstdint>
#include <string>
#include <string_view>

// The latest time a four-digit year can show: 9999-12-31T23:59:59Z.
constexpr uint64_t kLatestTimestamp = 253402300799;

// The seconds since 1970 that text (SOURCE_DATE_EPOCH's value) gives; throws PackError naming
// the variable unless it is decimal digits alone, up to kLatestTimestamp.
uint64_t SourceDateEpoch(std::string_view text);

// seconds since 1970 (before it when negative) in UTC as "2024-05-01T12:00:00Z".
std::string UtcTimestamp(int64_t seconds);

#endif
