// The published advisories of installer engines that bear on a program started from %TEMP%:
// one table, which the preflight's vulnerable-engine warning and the reference both read.
#ifndef PACK_PREFLIGHT_ENGINE_ADVISORIES_H
#define PACK_PREFLIGHT_ENGINE_ADVISORIES_H

#include <string>
#include <vector>

#include "preflight/installer_engine.h"
#include "preflight/preflight.h"

struct EngineAdvisory {
    EngineKind engine;
    const char *from;  // the first affected version; "" for every version before fixed
    const char *fixed; // the first version no longer affected
    const char *id;    // "CVE-2025-43715"
    const char *meaning; // what it means for a program the launcher starts from %TEMP%
    const char *source;  // where it is published
};

const std::vector<EngineAdvisory> &EngineAdvisories();

// The advisories whose range holds engine's version; none when the version is not known.
std::vector<const EngineAdvisory *> AdvisoriesFor(const InstallerEngine &engine);

// "NSIS 3.08", "WiX Burn", as messages and list name an engine.
std::string EngineText(const InstallerEngine &engine);

// A vulnerable-engine warning for each advisory that holds for a program of payload (.exe).
std::vector<Finding> CheckPayloadEngines(const std::vector<PayloadFile> &payload);

#endif
