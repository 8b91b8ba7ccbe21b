// Where a program's application manifest lies among its resources: the launcher's, which the
// branding writes, and the setup program's, which the preflight reads.
#ifndef PACK_PE_MANIFEST_RESOURCE_H
#define PACK_PE_MANIFEST_RESOURCE_H

#include <cstdint>
#include <string>
#include <vector>

#include "pe/resource_tree.h"

enum : uint32_t {
    kManifestType = 24, // RT_MANIFEST
    kManifestName = 1,  // the manifest of a program, as the loader looks for it
    kDllManifestName = 2, // a DLL's, for its static imports
};

// The application manifest of an image's resources (type 24, ID 1, any language), or null.
const Resource *ProgramManifest(const ResourceTree &resources);

// The manifest's bytes; throws PackError naming what when it is larger than a manifest may be.
std::vector<unsigned char> ManifestBytes(const Resource &manifest, const std::string &what);

#endif
