// The JSON writer: every string escaped as JSON needs it, and a nested document laid out
// with its commas and indents.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "report/json_writer.h"

namespace {

// Valid UTF-8 passes through unchanged, while each byte of an invalid sequence turns into a
// doubled backslash, an x and two hex digits. JSON has no \x escape, so a parser reads the byte
// 0xe9 back as the four characters \xe9.
TEST(JsonWriter, EscapesStrings)
{
    // Literals are split after a hex escape, as in "\xa9" "es", because the e would otherwise
    // count as another hex digit. The NUL case passes its length, 3 + 1 + 4 = 8, or the string
    // would end at "nul".
    const struct {
        std::string text, json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a \"quoted\" back\\slash", "\"a \\\"quoted\\\" back\\\\slash\""},
        {"tab\tnew\nline\r\x1b[31m\x7f", "\"tab\\tnew\\nline\\u000d\\u001b[31m\\u007f\""},
        {std::string("nul\0byte", 8), "\"nul\\u0000byte\""},
        {"donn\xc3\xa9" "es \xe2\x86\x92 \xf0\x9f\x93\xa6", "\"donn\xc3\xa9" "es \xe2\x86\x92 \xf0\x9f\x93\xa6\""},
        // Invalid UTF-8, byte by byte: lone, overlong, a surrogate, past U+10FFFF, cut short.
        {"donn\xe9" "es", "\"donn\\\\xe9es\""},
        {"\xc0\xaf", "\"\\\\xc0\\\\xaf\""},
        {"\xed\xa0\x80", "\"\\\\xed\\\\xa0\\\\x80\""},
        {"\xf4\x90\x80\x80", "\"\\\\xf4\\\\x90\\\\x80\\\\x80\""},
        {"\xe2\x86", "\"\\\\xe2\\\\x86\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

TEST(JsonWriter, RefusesToCloseWhatIsNotOpen)
{
    JsonWriter json;
    EXPECT_THROW(json.EndObject(), std::logic_error);
    json.BeginArray();
    json.EndArray();
    // The balanced pair leaves nothing open again, so one more close must throw just as on a fresh
    // writer.
    EXPECT_THROW(json.EndArray(), std::logic_error);
}

TEST(JsonWriter, LaysOutNestedValues)
{
    JsonWriter json;
    json.BeginObject();
    json.Key("format");
    json.Number(1);
    json.Key("empty");
    // An array closed with nothing in it stays on one line as [].
    json.BeginArray();
    json.EndArray();
    json.Key("list");
    json.BeginArray();
    json.Bool(true);
    json.BeginObject();
    json.Key("none");
    json.Null();
    json.EndObject();
    json.String("x");
    json.EndArray();
    json.EndObject();
    // Each level indents by two spaces, so "none", three levels deep, gets six. The text ends in a
    // newline once the outermost object is closed.
    EXPECT_EQ(json.Text(), "{\n"
                           "  \"format\": 1,\n"
                           "  \"empty\": [],\n"
                           "  \"list\": [\n"
                           "    true,\n"
                           "    {\n"
                           "      \"none\": null\n"
                           "    },\n"
                           "    \"x\"\n"
                           "  ]\n"
                           "}\n");
}

} // namespace
