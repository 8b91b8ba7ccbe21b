// Writes a FileTable from checked inputs, streaming each file's data.
#ifndef PACK_TABLE_TABLE_WRITER_H
#define PACK_TABLE_TABLE_WRITER_H

#include <vector>

#include "files/contents.h"
#include "files/output_file.h"
#include "table/inputs.h"

// The table's bytes: its headers in memory, each file's data as a range of the file.
Contents TableContents(const std::vector<InputFile> &inputs);

void WriteTable(OutputFile &out, const std::vector<InputFile> &inputs);

#endif
