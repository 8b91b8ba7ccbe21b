// Extracting a launcher's files, or a raw table's, as the launcher writes them.
#ifndef PACK_TABLE_TABLE_EXTRACT_H
#define PACK_TABLE_TABLE_EXTRACT_H

#include <filesystem>

#include "table/inputs.h"

// Writes each entry of file into dir, which it creates, in table order; names as codePage
// gives them. Throws PackError, having written nothing, when a name cannot be a file's.
void ExtractTable(const std::filesystem::path &file, const std::filesystem::path &dir, CodePage codePage);

#endif
