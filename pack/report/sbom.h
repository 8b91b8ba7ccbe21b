// What a launcher carries as a software bill of materials: a CycloneDX 1.6 document in JSON,
// the same bytes for the same launcher.
#ifndef PACK_REPORT_SBOM_H
#define PACK_REPORT_SBOM_H

#include <cstdint>
#include <optional>
#include <string>

#include "report/listed_file.h"

struct SbomTool {
    std::string version;              // launcher-pack's
    std::optional<uint64_t> timestamp; // SOURCE_DATE_EPOCH's, when set
    std::optional<std::string> stubSha256; // of the stub this launcher-pack packs into (StubSha256)
};

// The document of listed, read with its inventory: the launcher (or raw table) as the
// subject, each entry a component of it, in table order, with its SHA-256, a PE with a purl;
// then the launcher's stub and the installer engine of each program, with a CPE where its
// version is known; and what depends on what: the subject on the stub and the entries, a
// program on its engine and the payload DLLs it imports. Names in the code page it was read
// with.
std::string SbomJson(const ListedFile &listed, const SbomTool &tool);

#endif
