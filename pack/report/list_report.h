// What list shows of a launcher or a raw table: its entries, its branding, its signature and
// what pack would find in its setup.exe, as JSON, and the parts the text shares with it.
#ifndef PACK_REPORT_LIST_REPORT_H
#define PACK_REPORT_LIST_REPORT_H

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "preflight/preflight.h"
#include "table/inputs.h"
#include "table/table_reader.h"

// The SHA-256 of an entry's data, read a chunk at a time.
std::string EntrySha256(const PackedFile &table, const FileEntry &entry);

// The findings for the setup program the launcher would start, or nothing when the table
// has no setup.exe entry; file is the listed file, whose name stands for the launcher's, and
// codePage the one its names are listed in.
std::optional<std::vector<Finding>> TableFindings(const PackedFile &table, const std::filesystem::path &file,
                                                  CodePage codePage);

// The line list shows in place of the findings when the table has no setup.exe.
extern const char kNoSetupEntry[];

// The JSON document of list --json for table, read from file: format 1, described in the README.
std::string ListJson(const std::string &file, const PackedFile &table, CodePage codePage, bool hash);

#endif
