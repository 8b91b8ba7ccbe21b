// DER as the structures around a signature are read: each element has one encoding, and one
// that is not DER is refused, not read as something shorter or as another date.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/der.h"
#include "base/error.h"

namespace {

std::vector<unsigned char> Bytes(const std::string &hex)
{
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 3)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// What one reader makes of the DER in hex: the text it gives, or "refused: " and why.
template <typename Read>
std::string Outcome(const std::string &hex, Read read)
{
    std::vector<unsigned char> bytes = Bytes(hex);
    try {
        return read(DerAt(ByteView(bytes, "test"), 0));
    } catch (const PackError &error) {
        std::string what = error.what();
        return "refused: " + what.substr(what.find(": ", what.find("at offset")) + 2); // past "test": at offset N
    }
}

std::string Length(const DerElement &element) { return std::to_string(element.value.Size()); }

struct Case {
    const char *what, *hex, *outcome;
};

TEST(Der, TakesOnlyTheShortestLength)
{
    const Case cases[] = {
        {"short form", "04 02 aa bb", "2"},
        {"long form, 128", "04 81 80", "refused: truncated: 128 bytes run past the end, at offset 3"},
        {"long form for a short length", "04 81 02 aa bb", "refused: a DER length of 2 in 1 bytes, not the fewest"},
        {"a leading zero byte", "04 82 00 81", "refused: a DER length of 129 in 2 bytes, not the fewest"},
        {"indefinite", "30 80 00 00", "refused: a DER length of 0 bytes"},
        {"five length bytes", "04 85 01 00 00 00 00", "refused: a DER length of 5 bytes"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Outcome(c.hex, Length), c.outcome) << c.what;
}

TEST(Der, ReadsAnObjectIdentifierOnlyWhole)
{
    const Case cases[] = {
        {"sha256", "06 09 60 86 48 01 65 03 04 02 01", "2.16.840.1.101.3.4.2.1"},
        {"a first arc of 2 beyond 39", "06 03 88 37 03", "2.999.3"},
        {"the last arc unfinished", "06 03 2a 86 86",
         "refused: an object identifier whose last arc is unfinished"},
        {"an arc with a leading zero", "06 03 2a 80 01",
         "refused: an object identifier's arc with a leading zero, which DER has not"},
        {"empty", "06 00", "refused: not an object identifier"},
        {"another tag", "04 01 2a", "refused: not an object identifier"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Outcome(c.hex, DerOid), c.outcome) << c.what;
}

// A UTCTime (0x17) or GeneralizedTime (0x18) of text.
std::string TimeHex(int tag, const std::string &text)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex = {digits[tag >> 4], digits[tag & 15], ' ', digits[text.size() >> 4], digits[text.size() & 15]};
    for (unsigned char c : text)
        hex += std::string(" ") + digits[c >> 4] + digits[c & 15];
    return hex;
}

TEST(Der, ReadsATimeOnlyInRange)
{
    const struct {
        int tag;
        const char *text, *outcome;
    } cases[] = {
        {0x17, "231114221320Z", "2023-11-14T22:13:20Z"},
        {0x17, "491231235959Z", "2049-12-31T23:59:59Z"},
        {0x17, "500101000000Z", "1950-01-01T00:00:00Z"},
        {0x18, "20231114221320Z", "2023-11-14T22:13:20Z"},
        {0x18, "20231114221320.25Z", "2023-11-14T22:13:20Z"},
        {0x18, "20000229000000Z", "2000-02-29T00:00:00Z"},
        {0x18, "21000229000000Z", "refused: a DER time out of range: 21000229000000Z"},
        {0x17, "231314221320Z", "refused: a DER time out of range: 231314221320Z"},
        {0x17, "231145221320Z", "refused: a DER time out of range: 231145221320Z"},
        {0x17, "231114991320Z", "refused: a DER time out of range: 231114991320Z"},
        {0x17, "231114226020Z", "refused: a DER time out of range: 231114226020Z"},
        {0x17, "231114221360Z", "refused: a DER time out of range: 231114221360Z"},
        {0x17, "230014221320Z", "refused: a DER time out of range: 230014221320Z"},
        {0x17, "231100221320Z", "refused: a DER time out of range: 231100221320Z"},
        {0x17, "2311142213Z", "refused: not a DER time"},       // no seconds
        {0x17, "231114221320", "refused: not a DER time"},      // no Z
        {0x17, "231114221320+0100", "refused: not a DER time"}, // a local time
        {0x18, "20231114221320.50Z", "refused: not a DER time"}, // a trailing zero
        {0x18, "20231114221320.Z", "refused: not a DER time"},
        {0x04, "231114221320Z", "refused: not a DER time"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Outcome(TimeHex(c.tag, c.text), DerTime), c.outcome) << c.text;
}

} // namespace
