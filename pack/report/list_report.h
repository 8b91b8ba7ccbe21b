// What list shows of a launcher or a raw table: its entries, its branding, its signature and
// what pack would find in its setup.exe, as text and as JSON.
#ifndef PACK_REPORT_LIST_REPORT_H
#define PACK_REPORT_LIST_REPORT_H

#include <optional>
#include <string>

#include "report/listed_file.h"

// The lines of list: the entries, their count and total size; for a launcher its icons,
// version information and manifests; then the findings, wrapped at width if given.
std::string ListText(const ListedFile &listed, std::optional<size_t> width = std::nullopt);

// The JSON document of list --json: format 2, described in the man page (JSON).
std::string ListJson(const ListedFile &listed);

#endif
