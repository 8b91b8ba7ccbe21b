// Writes a FileTable from checked inputs, streaming each file's data.
#ifndef PACK_TABLE_WRITER_H
#define PACK_TABLE_WRITER_H

#include <cstdint>
#include <vector>

#include "inputs.h"
#include "output_file.h"

void WriteTable(OutputFile &out, const std::vector<InputFile> &inputs);

#endif
