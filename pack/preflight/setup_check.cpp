#include "preflight/setup_check.h"

#include "base/error.h"
#include "base/printable.h"
#include "file_table.h"

std::vector<Finding> CheckPackedSetup(const std::vector<InputFile> &inputs, const ResourceTree *resources,
                                      const std::string &launcherName, CodePage codePage, Refusing policy)
{
    std::vector<std::string> payload;
    for (const auto &input : inputs)
        payload.push_back(input.name);
    const InputFile *setup = SetupEntry(inputs);
    std::vector<Finding> findings = CheckSetupProgram({setup->path, 0, setup->size, true}, setup->name, payload,
                                                      {resources, launcherName}, codePage);
    for (const auto &finding : findings) {
        bool refusal = finding.severity == Severity::Refusal;
        if (refusal || (policy == Refusing::kWarningsToo && finding.severity == Severity::Warning))
            throw PackError(
                Quoted(finding.message + "; " + finding.remedy + (refusal ? "" : " (--strict)"), kWholeText));
    }
    return findings;
}

std::vector<Finding> CheckListedSetup(const PackedFile &table, const std::string &launcherName, CodePage codePage)
{
    const FileEntry *setup = SetupEntry(table.Entries());
    if (!setup)
        return {{Severity::Refusal, "no-setup", "",
                 "no " SETUP_PROGRAM_NAME " entry: the launcher would start nothing and end with status 0", ""}};
    std::vector<std::string> payload;
    for (const auto &entry : table.Entries())
        payload.push_back(entry.name);
    return CheckSetupProgram(table.EntryRange(*setup), setup->name, payload, {table.Resources(), launcherName},
                             codePage);
}
