// What verify says: a line for each difference between a launcher's table and its inputs'.
#ifndef PACK_REPORT_VERIFY_REPORT_H
#define PACK_REPORT_VERIFY_REPORT_H

#include <string>
#include <vector>

#include "table/inputs.h"
#include "table/table_compare.h"

// "missing NAME", "extra NAME", "differs NAME: 10 → 12 bytes" (the table's size, then the
// input's), "differs NAME: same size, other bytes", "order: NAME is entry 3, the inputs make it entry 2".
std::string DifferenceLine(const TableDifference &difference, CodePage codePage);

// "FILE holds exactly the 3 files of the inputs".
std::string SameLine(const std::string &file, size_t count);

#endif
