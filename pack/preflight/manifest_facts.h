// What a program's manifest tells Windows about starting it and loading its DLLs, read once.
#ifndef PACK_PREFLIGHT_MANIFEST_FACTS_H
#define PACK_PREFLIGHT_MANIFEST_FACTS_H

#include <string>
#include <vector>

#include "pe/resource_tree.h"
#include "preflight/execution_level.h"

struct ManifestFacts {
    ExecutionLevel level = ExecutionLevel::kUnstated;
    bool uiAccess = false;
    std::vector<std::string> redirectedDlls; // sent to the system folder
};

// The facts of manifest, named what in messages; throws PackError for one Windows cannot read.
ManifestFacts ReadManifestFacts(const Resource &manifest, const std::string &what);

#endif
