// Entry names as launcher-pack shows them: on a terminal, and in its JSON.
#ifndef PACK_TABLE_NAMES_H
#define PACK_TABLE_NAMES_H

#include <cstddef>
#include <string>
#include <string_view>

#include "base/printable.h"
#include "table/inputs.h"

// An entry's name as the terminal may show it: the text it stands for in codePage, or its
// bytes beyond ASCII escaped where it stands for none.
std::string PrintableName(std::string_view name, CodePage codePage, size_t limit = kQuotedCharacters);

#endif
