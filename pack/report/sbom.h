// What a launcher carries as a software bill of materials: a CycloneDX 1.6 document in JSON,
// the same bytes for the same launcher.
#ifndef PACK_REPORT_SBOM_H
#define PACK_REPORT_SBOM_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "table/inputs.h"
#include "table/table_reader.h"

struct SbomTool {
    std::string version;              // launcher-pack's
    std::optional<uint64_t> timestamp; // SOURCE_DATE_EPOCH's, when set
};

// The document for table, read from file: the launcher (or raw table) as the subject, each
// entry a component of it, in table order, with its SHA-256; names as codePage gives them.
std::string SbomJson(const std::filesystem::path &file, const PackedFile &table, CodePage codePage,
                     const SbomTool &tool);

#endif
