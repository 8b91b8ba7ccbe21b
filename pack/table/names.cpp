/*
 * Quotes a name's decoded text, or its raw bytes when decoding fails.
 */
#include "table/names.h"

std::string PrintableName(std::string_view name, CodePage codePage, size_t limit)
{
    auto text = NameText(name, codePage);
    return text ? Quoted(*text, limit) : QuotedBytes(name, limit);
}
