// What a launcher carries as a software bill of materials: a CycloneDX 1.6 document in JSON,
// the same bytes for the same launcher.
#ifndef PACK_REPORT_SBOM_H
#define PACK_REPORT_SBOM_H

#include <cstdint>
#include <optional>
#include <string>

#include "base/uuid.h"
#include "report/listed_file.h"

// The namespace of the serial numbers: each is the version 5 UUID of the subject's SHA-256,
// in lower-case hex, in it, so that anyone can derive it again from sha256sum's digest.
constexpr Uuid kSerialNamespace = {0x21, 0xe9, 0xc5, 0x35, 0x2a, 0x1e, 0x4e, 0xfa,
                                   0x96, 0xf8, 0x10, 0xf3, 0x1d, 0xdd, 0x28, 0x1e};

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
