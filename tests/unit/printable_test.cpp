// Outside text in messages: nothing that drives a terminal, no line of any length.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/printable.h"

namespace {

TEST(Quoted, EscapesControlsAndBrokenUtf8AndKeepsText)
{
    struct Case {
        std::string text, shown;
    } cases[] = {
        {"plain/path.txt", "plain/path.txt"},
        // A backslash doubled, so that an escape reads as one.
        {"C:\\Program Files\\a", "C:\\\\Program Files\\\\a"},
        {"name\\x41 \xff", "name\\\\x41 \\xff"},
        {"ctl/a\x1b[31mb", "ctl/a\\x1b[31mb"},
        {"two\nlines\r\tand", "two\\nlines\\r\\tand"},
        {std::string("nul\0here", 8), "nul\\x00here"},
        {"del\x7f", "del\\x7f"},
        {"c1 \xc2\x9b" "31m", "c1 \\u009b31m"},
        {u8"données インストーラ 😀", u8"données インストーラ 😀"},
        {"latin1 caf\xe9", "latin1 caf\\xe9"},
        {"cut \xe3\x82", "cut \\xe3\\x82"},
        {"overlong \xc0\xaf surrogate \xed\xa0\x80", "overlong \\xc0\\xaf surrogate \\xed\\xa0\\x80"},
        {"beyond \xf4\x90\x80\x80", "beyond \\xf4\\x90\\x80\\x80"},
        // Characters that show nothing, and would make a name read as another.
        {"d-bom/\xef\xbb\xbfsetup.exe", "d-bom/\\ufeffsetup.exe"},
        {"invoice\xe2\x80\xaetxt.exe", "invoice\\u202etxt.exe"},
        {"zero\xe2\x80\x8bwidth\xe2\x81\xa6isolate\xe2\x80\xa8line", "zero\\u200bwidth\\u2066isolate\\u2028line"},
        {"tag\xf3\xa0\x81\x81", "tag\\U000e0041"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Quoted(c.text), c.shown) << c.shown;
}

TEST(Quoted, CutsPastTheLimitInCharacters)
{
    EXPECT_EQ(Quoted(std::string(120, 'a')), std::string(120, 'a'));
    EXPECT_EQ(Quoted(std::string(121, 'a')), std::string(120, 'a') + u8"…");
    std::string japanese;
    for (int i = 0; i < 200; i++)
        japanese += u8"ア";
    EXPECT_EQ(Quoted(japanese), japanese.substr(0, 120 * 3) + u8"…");
    EXPECT_EQ(Quoted(std::string(100000, '\n')).size(), 120 * 2 + 3);
    EXPECT_EQ(Quoted(std::string(500, 'a'), kWholeText), std::string(500, 'a'));
}

// A long path loses its middle: its start and its last component stay, on either separator.
// A backslash is the separator on Windows, shown as it is; elsewhere part of a name, doubled.
TEST(QuotedPath, CutsInTheMiddleKeepingTheFileName)
{
    const bool windows = std::filesystem::path::preferred_separator == '\\';
    const std::string folder = "/home/ci/builds/" + std::string(120, 'f') + "/release/payload";
    const std::string start = folder.substr(0, 120 - 8);
    struct Case {
        std::string path, shown;
    } cases[] = {
        {"short/path/aux.txt", "short/path/aux.txt"},
        {std::string(120, 'p'), std::string(120, 'p')},
        {folder + "/aux.txt", start + u8"…/aux.txt"},
        {"C:\\" + std::string(130, 'w') + "\\aux.txt",
         windows ? "C:\\" + std::string(120 - 8 - 3, 'w') + u8"…\\aux.txt"
                 : "C:\\\\" + std::string(120 - 8 - 3, 'w') + u8"…\\\\aux.txt"},
        // A name too long itself: the start, the start of the name and its end.
        {folder + "/" + std::string(150, 'n') + ".txt", folder.substr(0, 30) + u8"…/" + std::string(59, 'n') + u8"…" +
                                                            std::string(26, 'n') + ".txt"},
        // No separator: the start and the end.
        {std::string(100, 'a') + std::string(100, 'z'), std::string(30, 'a') + u8"…" + std::string(60, 'a') + u8"…" +
                                                            std::string(30, 'z')},
        // Escapes count as the one character they stand for.
        {folder + "/ctl\x1b.txt", folder.substr(0, 120 - 9) + u8"…/ctl\\x1b.txt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuotedPath(c.path), c.shown) << c.path;
}

TEST(Quoted, BytesEscapeAllBeyondAscii)
{
    EXPECT_EQ(QuotedBytes("caf\xc3\xa9\x1b"), "caf\\xc3\\xa9\\x1b");
}

} // namespace
