// Names of table entries, good and bad, in ASCII and in the customers' code pages: the cases
// of the Windows file-name rules.
#ifndef TESTS_NAME_CASES_H
#define TESTS_NAME_CASES_H

#include <string>
#include <vector>

#include "table/inputs.h"

struct NameCase {
    std::string name;    // the table's bytes
    CodePage codePage;   // how the launcher writes them; none: ASCII only
    const char *problem; // a part of the reason it is refused; nullptr: a good name
};

const std::vector<NameCase> &NameCases();

#endif
