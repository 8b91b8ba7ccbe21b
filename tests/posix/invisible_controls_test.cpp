// The characters that messages escape as invisible are ICU's format characters and separators,
// code point for code point, so that the table in base/ stays that of the Unicode in use.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include "base/unicode.h"

namespace {

TEST(InvisibleControls, AreUnicodesFormatCharactersAndSeparators)
{
    for (UChar32 code = 0; code <= 0x10ffff; code++) {
        int8_t type = u_charType(code);
        bool invisible = type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
        ASSERT_EQ(IsInvisibleControl(static_cast<char32_t>(code)), invisible) << std::hex << "U+" << code;
    }
}

} // namespace
