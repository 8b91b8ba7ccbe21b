#include "preflight/engine_advisories.h"

const std::vector<EngineAdvisory> &EngineAdvisories()
{
    static const std::vector<EngineAdvisory> advisories = {
        {EngineKind::Nsis, "3.06.1", "3.12", "CVE-2026-42171",
         "run as SYSTEM, the installer may use the low-integrity temporary folder, where any local program can "
         "plant files it then runs with SYSTEM's rights",
         "https://nvd.nist.gov/vuln/detail/CVE-2026-42171"},
        {EngineKind::Nsis, "", "3.11", "CVE-2025-43715",
         "run elevated, the installer unpacks its plug-ins into a folder under %WINDIR%\\Temp that a local user "
         "can write to first and so have run as SYSTEM",
         "https://nvd.nist.gov/vuln/detail/CVE-2025-43715"},
        {EngineKind::WixBurn, "", "3.14.1", "CVE-2024-24810",
         "run elevated, the bundle loads DLLs from its folder in the temporary folder, where a local program can "
         "plant one that then runs with administrator's rights",
         "https://github.com/advisories/GHSA-7wh2-wxc7-9ph5"},
        {EngineKind::WixBurn, "4.0.0", "4.0.5", "CVE-2024-24810",
         "run elevated, the bundle loads DLLs from its folder in the temporary folder, where a local program can "
         "plant one that then runs with administrator's rights",
         "https://github.com/advisories/GHSA-7wh2-wxc7-9ph5"},
    };
    return advisories;
}

std::vector<const EngineAdvisory *> AdvisoriesFor(const InstallerEngine &engine)
{
    std::vector<const EngineAdvisory *> found;
    if (engine.version.empty())
        return found;
    for (const EngineAdvisory &advisory : EngineAdvisories())
        if (advisory.engine == engine.kind && !VersionBefore(engine.version, advisory.from) &&
            VersionBefore(engine.version, advisory.fixed))
            found.push_back(&advisory);
    return found;
}
