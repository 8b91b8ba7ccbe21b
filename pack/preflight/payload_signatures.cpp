/*
 * Judges the Authenticode signatures of the payload's programs and turns what it sees into
 * findings. The setup program's verdict comes first and is the yardstick: without one there are no
 * findings at all, and other signers are compared with it only when it is signed. Each further
 * .exe or .dll with a signature either gets a warning at once, for one with faults, or is put
 * under its signer's name if that differs, so that one note per signer closes the list.
 */
#include "preflight/payload_signatures.h"

#include <map>
#include <optional>

#include "base/ascii.h"
#include "pe/signature_verdict.h"
#include "table/inputs.h"

namespace {

// The names a note on programs of another signer lists before it counts the rest.
constexpr size_t kNamesListed = 3;

bool IsProgramName(const std::string &name)
{
    return EndsWithAsciiLower(name, ".exe") || EndsWithAsciiLower(name, ".dll");
}

// The verdict on the signatures of a file that is a PE image; none for any other.
std::optional<Verdict> Signatures(const PayloadFile &file)
{
    // A PackError from parsing the image and one from reading its signatures end the same way, as
    // no verdict, so the callers need no handling of their own.
    try {
        return Judged(ReadAuthenticode(PeImage(file.range, file.name)), nullptr).verdict;
    } catch (const PackError &) {
        return std::nullopt; // no image: nothing Windows would judge by its signature
    }
}

std::string NameList(const std::vector<std::string> &names)
{
    // Five names give "a.exe, b.dll, c.dll and 2 more"; three are listed in full, without a count.
    std::string list;
    for (size_t i = 0; i < names.size() && i < kNamesListed; i++)
        list += (i ? ", " : "") + names[i];
    if (names.size() > kNamesListed)
        list += " and " + std::to_string(names.size() - kNamesListed) + " more";
    return list;
}

Finding Tampered(const std::string &name, const std::string &fault)
{
    return {Severity::Warning, FindingCode::kSignatureMismatch, name,
            name + " carries a signature that does not hold (" + fault + "): Windows treats it as tampered with",
            "sign " + name + " again after its last change, or pack it unsigned"};
}

} // namespace

std::vector<Finding> CheckPayloadSignatures(const std::vector<PayloadFile> &payload)
{
    std::vector<Finding> findings;
    const PayloadFile *setup = SetupEntry(payload);
    std::optional<Verdict> setupSignatures = setup ? Signatures(*setup) : std::nullopt;
    if (!setupSignatures)
        return findings; // no program: the check of setup.exe says so
    if (!setupSignatures->present)
        findings.push_back({Severity::Note, FindingCode::kUnsignedSetup, setup->name,
                            setup->name + " is not signed: application control (WDAC, AppLocker publisher rules) and "
                                          "the consent prompt see its own signature, not the launcher's",
                            "sign " + setup->name + " itself before packing; the launcher's signature does not "
                                                    "cover it once written"});
    if (!setupSignatures->faults.empty())
        findings.push_back(Tampered(setup->name, setupSignatures->faults.front()));
    std::string setupSigner = setupSignatures->signer;
    // Keyed by signer, so the notes come out sorted by signer, whatever the order of the payload.
    std::map<std::string, std::vector<std::string>> bySigner;
    for (const PayloadFile &file : payload) {
        if (IsSetupName(file.name) || !IsProgramName(file.name))
            continue;
        std::optional<Verdict> signatures = Signatures(file);
        if (!signatures || !signatures->present)
            continue;
        // Faults are looked at before the signer, so a file whose signature does not hold is never
        // grouped under the name it claims. With an unsigned setup program there is no signer to
        // differ from, and no grouping.
        if (!signatures->faults.empty())
            findings.push_back(Tampered(file.name, signatures->faults.front()));
        else if (setupSignatures->present && signatures->signer != setupSigner)
            bySigner[signatures->signer].push_back(file.name);
    }
    for (const auto &[signer, names] : bySigner)
        findings.push_back({Severity::Note, FindingCode::kOtherSigner, signer,
                            NameList(names) + (names.size() == 1 ? " is" : " are") + " signed by " + signer + ", " +
                                setup->name + " by " + setupSigner +
                                ": publisher rules that allow the one do not allow the other"});
    return findings;
}
