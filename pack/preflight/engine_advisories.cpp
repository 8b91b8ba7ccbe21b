/*
 * Matches the installer engine and version detected in each .exe of the payload against a built-in
 * table of advisories, and turns each match into a warning. Detection feeds the range lookup,
 * which hands back pointers into the table; these supply the text of the findings and the single
 * version their remedy asks for. The table is built once and never changed, so the pointers stay
 * good until the program exits.
 */
#include "preflight/engine_advisories.h"

#include "base/ascii.h"
#include "base/error.h"

namespace {

// One advisory for two lines of Burn, each with its own fixed version.
const char kBurnPlanting[] = "CVE-2024-24810";
const char kBurnPlantingMeaning[] =
    "run elevated, the bundle loads DLLs from its folder in the temporary folder, where a local program can plant "
    "one that then runs with administrator's rights";
const char kBurnPlantingSource[] = "https://github.com/advisories/GHSA-7wh2-wxc7-9ph5";

} // namespace

const std::vector<EngineAdvisory> &EngineAdvisories()
{
    // Burn needs two rows: one range up to 4.0.5 would also take in 3.14.1 and what follows it in
    // the 3 line, where the fix is already present.
    static const std::vector<EngineAdvisory> advisories = {
        {EngineKind::Nsis, "3.06.1", "3.12", "CVE-2026-42171",
         "run as SYSTEM, the installer may use the low-integrity temporary folder, where any local program can "
         "plant files it then runs with SYSTEM's rights",
         "https://nvd.nist.gov/vuln/detail/CVE-2026-42171"},
        {EngineKind::Nsis, "", "3.11", "CVE-2025-43715",
         "run elevated, the installer unpacks its plug-ins into a folder under %WINDIR%\\Temp that a local user "
         "can write to first and so have run as SYSTEM",
         "https://nvd.nist.gov/vuln/detail/CVE-2025-43715"},
        {EngineKind::WixBurn, "", "3.14.1", kBurnPlanting, kBurnPlantingMeaning, kBurnPlantingSource},
        {EngineKind::WixBurn, "4.0.0", "4.0.5", kBurnPlanting, kBurnPlantingMeaning, kBurnPlantingSource},
    };
    return advisories;
}

std::vector<const EngineAdvisory *> AdvisoriesFor(const InstallerEngine &engine)
{
    std::vector<const EngineAdvisory *> found;
    // An unknown version has to stop here, since an empty one would rank below each fixed version
    // and fall into the rows that have no lower bound.
    if (engine.version.empty())
        return found;
    // The range is half open: from is affected, fixed is not. NSIS 3.08 is not before 3.06.1 but
    // is before 3.12 and 3.11, so it matches both NSIS rows; Burn 4.0.2 matches only the row from
    // 4.0.0.
    for (const EngineAdvisory &advisory : EngineAdvisories())
        if (advisory.engine == engine.kind && !VersionBefore(engine.version, advisory.from) &&
            VersionBefore(engine.version, advisory.fixed))
            found.push_back(&advisory);
    return found;
}

std::string EngineText(const InstallerEngine &engine)
{
    std::string name = NamesOf(engine.kind).name;
    return engine.version.empty() ? name : name + " " + engine.version;
}

std::vector<Finding> CheckPayloadEngines(const std::vector<PayloadFile> &payload)
{
    std::vector<Finding> findings;
    for (const PayloadFile &file : payload) {
        if (!EndsWithAsciiLower(file.name, ".exe"))
            continue;
        // Declared outside the try because the lookup below still needs it when the image is gone.
        InstallerEngine engine;
        try {
            PeImage image(file.range, file.name);
            engine = DetectInstallerEngine(image, ResourceTree(image));
        } catch (const PackError &) {
            continue; // no program, or resources the check of setup.exe names
        }
        std::vector<const EngineAdvisory *> advisories = AdvisoriesFor(engine);
        // One remedy for the file: the version that mends every advisory found.
        std::string fixed;
        // Keeps the highest fix, starting from an empty string that VersionBefore must rank below
        // real versions. For NSIS 3.08 the first row sets 3.12 and the second, with 3.11, leaves
        // it.
        for (const EngineAdvisory *advisory : advisories)
            if (VersionBefore(fixed, advisory->fixed))
                fixed = advisory->fixed;
        // Each message gives the fix of its own advisory, while the remedy is the same for all
        // warnings about the file.
        for (const EngineAdvisory *advisory : advisories)
            findings.push_back({Severity::Warning, FindingCode::kVulnerableEngine, advisory->id,
                                file.name + " was made with " + EngineText(engine) + ", which " + advisory->id +
                                    " affects (fixed in " + advisory->fixed + "): " + advisory->meaning + " (" +
                                    advisory->source + ")",
                                "rebuild " + file.name + " with " + NamesOf(engine.kind).name + " " + fixed +
                                    " or later"});
    }
    return findings;
}
