// The code page conversions through Windows' own tables: exact or nothing.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/codepage.h"

namespace {

using Bytes = std::optional<std::string>;

TEST(CodePage, ConvertsToTheCodePageExactlyOrNotAtAll)
{
    struct Case {
        const char *utf8;
        unsigned codePage;
        Bytes bytes;
    };
    const Case cases[] = {
        {u8"café.txt", 1252, "caf\xe9.txt"},
        {u8"€", 1252, "\x80"},
        {u8"données", 1250, "donn\xe9" "es"},
        {u8"インストーラ", 932, "\x83\x43\x83\x93\x83\x58\x83\x67\x81\x5b\x83\x89"},
        {u8"é", 932, std::nullopt}, // Shift JIS has no é; a best fit would give e
        {u8"Ω", 1252, std::nullopt},
        {"\xff", 1252, std::nullopt},  // not UTF-8
        {u8"é", 65001, std::nullopt}, // not a code page we pack for
        {"", 949, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ToCodePage(c.utf8, c.codePage), c.bytes) << c.utf8 << " in " << c.codePage;
}

TEST(CodePage, ReadsOnlyValidTextOfTheCodePage)
{
    EXPECT_EQ(FromCodePage("\x83\x43\x83\x93", 932), Bytes(u8"イン"));
    EXPECT_EQ(FromCodePage("caf\xe9", 1252), Bytes(u8"café"));
    EXPECT_EQ(FromCodePage("\x83", 932), std::nullopt); // a lead byte alone
    EXPECT_EQ(FromCodePage("abc", 437), std::nullopt);
}

TEST(CodePage, FoldsCaseOneCharacterForOne)
{
    EXPECT_EQ(FoldCase(u8"Setup.exe"), u8"SETUP.EXE");
    EXPECT_EQ(FoldCase(u8"données"), u8"DONNÉES");
    EXPECT_EQ(FoldCase(u8"ωß"), u8"Ωß"); // ß has no one-character upper case
    EXPECT_EQ(FoldCase(u8"インストーラ"), u8"インストーラ");
}

} // namespace
