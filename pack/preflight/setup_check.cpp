/*
 * Runs the setup program check on the inputs about to be packed and on a table read back. Both
 * functions turn their source into PayloadFile records, hand these to CheckSetupProgram and then
 * let AcceptFindings mark what the caller accepts. They part at the end: CheckPackedSetup throws
 * one PackError that gathers everything the policy refuses, while CheckListedSetup returns a
 * refusal among the other findings.
 */
#include "preflight/setup_check.h"

#include "base/error.h"
#include "base/printable.h"
#include "file_table.h"

std::vector<Finding> CheckPackedSetup(const std::vector<InputFile> &inputs, const LauncherFacts &launcher,
                                      CodePage codePage, Refusing policy, const std::vector<std::string> &accepts)
{
    std::vector<PayloadFile> payload;
    for (const auto &input : inputs)
        payload.push_back({input.name, {input.path, 0, input.size, true}, input.fromFolder});
    std::vector<Finding> findings = CheckSetupProgram(payload, launcher, codePage);
    AcceptFindings(findings, accepts);
    std::string refused;
    for (const auto &finding : findings) {
        bool refusal = finding.severity == Severity::Refusal;
        // A refusal fails under either policy, even if marked, and a note under neither. A warning
        // fails only under kWarningsToo and unmarked, so AcceptFindings has to run before this
        // loop.
        if (!refusal && (policy != Refusing::kWarningsToo || finding.severity != Severity::Warning || finding.accepted))
            continue;
        refused += (refused.empty() ? "" : "\n") + std::string(WordsOf(finding.severity).label) + "[" +
                   CodeName(finding.code) + "]: " + ShownLine(finding.message + "; " + finding.remedy) +
                   (refusal ? "" : " (--strict; --accept " + Quoted(AcceptValue(finding)) + " takes it)");
    }
    if (!refused.empty())
        throw PackError(refused);
    return findings;
}

std::vector<Finding> CheckListedSetup(const PackedFile &table, const LauncherFacts &launcher, CodePage codePage,
                                      const std::vector<std::string> &accepts)
{
    std::vector<Finding> findings;
    // CheckSetupProgram requires a setup entry, so a table without one gets its refusal here and
    // skips that call.
    if (!SetupEntry(table.Entries())) {
        findings.push_back({Severity::Refusal, FindingCode::kNoSetup, "",
                            "no " SETUP_PROGRAM_NAME " entry: the launcher would start nothing and end with status 0"});
    } else {
        std::vector<PayloadFile> payload;
        for (const auto &entry : table.Entries())
            payload.push_back({entry.name, table.EntryRange(entry)});
        findings = CheckSetupProgram(payload, launcher, codePage);
    }
    AcceptFindings(findings, accepts);
    return findings;
}
