// A launcher's table compared with the table that inputs make, entry by entry, with each
// entry's bytes read and compared a chunk at a time.
#ifndef PACK_TABLE_TABLE_COMPARE_H
#define PACK_TABLE_TABLE_COMPARE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "table/inputs.h"
#include "table/table_reader.h"

struct TableDifference {
    enum class Kind {
        kMissing, // in the inputs, not in the table
        kExtra,   // in the table, not in the inputs
        kOrder,   // in both, at another place among the entries both hold
        kSize,    // in both, of another size
        kBytes,   // in both, of the same size and other bytes
    };
    Kind kind;
    std::string name;         // the entry's name, as its bytes
    size_t tableIndex = 0;    // from 1; 0 for a missing entry
    size_t inputIndex = 0;    // from 1; 0 for an extra entry
    uint64_t tableSize = 0;
    uint64_t inputSize = 0;
};

// The differences, in the order of the table the inputs make; an extra entry comes after the
// differences of the input that the entry before it in the table stands for. None when the
// tables are the same. Throws PackError when a file cannot be read or an input changes while
// it is read.
std::vector<TableDifference> CompareTable(const PackedFile &table, const std::vector<InputFile> &inputs);

#endif
