// Text and names as launcher-pack shows them: on a terminal, and in its JSON.
#ifndef PACK_REPORT_NAMES_H
#define PACK_REPORT_NAMES_H

#include <string>
#include <string_view>

#include "table/inputs.h"

// Text as the terminal may show it: control bytes escaped, and with asciiOnly every byte
// beyond ASCII too.
std::string Printable(std::string_view text, bool asciiOnly = false);

// An entry's name as the terminal may show it: the text it stands for in codePage, or its
// bytes beyond ASCII escaped where it stands for none.
std::string PrintableName(std::string_view name, CodePage codePage);

#endif
