/*
 * Escapes control bytes as \xNN, a tab as \x09, and shows a name as its code page reads it or,
 * when NameText gives nothing, with each byte from 0x80 up escaped too.
 */
#include "report/names.h"

#include "base/numbers.h"

std::string Printable(std::string_view text, bool asciiOnly)
{
    std::string printable;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || (asciiOnly && byte >= 0x80))
            printable += "\\x" + HexBytes(std::string(1, c));
        else
            printable += c;
    }
    return printable;
}

std::string PrintableName(std::string_view name, CodePage codePage)
{
    auto text = NameText(name, codePage);
    return text ? Printable(*text) : Printable(name, true);
}
