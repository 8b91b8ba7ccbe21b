// What verify finds and says: the differences between a launcher's table and its inputs'.
#ifndef PACK_REPORT_VERIFY_REPORT_H
#define PACK_REPORT_VERIFY_REPORT_H

#include <string>
#include <vector>

#include "table/inputs.h"
#include "table/table_compare.h"

struct Verification {
    std::string launcher; // as given
    size_t inputs = 0;
    CodePage codePage; // the one the names are shown in
    std::vector<TableDifference> differences; // none when the tables are the same
};

// Reads launcher and compares its table with the one inputs make, after pack's refusals of
// its setup program (not its warnings: list shows those).
Verification Verify(const std::string &launcher, const std::vector<InputFile> &inputs, CodePage codePage);

// A line for each difference: "missing NAME", "extra NAME", "differs NAME: 10 → 12 bytes" (the
// table's size, then the input's), "differs NAME: same size, other bytes", "order: NAME is
// entry 3, the inputs make it entry 2"; or "FILE holds exactly the 3 files of the inputs".
std::string VerifyText(const Verification &verification);

#endif
