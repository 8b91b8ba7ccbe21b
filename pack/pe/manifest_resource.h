// Where a program's application manifest lies among its resources: the launcher's, which the
// branding writes, and the setup program's, which the preflight reads.
#ifndef PACK_PE_MANIFEST_RESOURCE_H
#define PACK_PE_MANIFEST_RESOURCE_H

#include <cstdint>

enum : uint32_t {
    kManifestType = 24, // RT_MANIFEST
    kManifestName = 1,  // the manifest of a program, as the loader looks for it
};

#endif
