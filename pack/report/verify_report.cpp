/*
 * Compares a launcher or raw table with the inputs it should hold, and words the result. Verify
 * opens the table, throws for what it refuses to compare, and gathers the differences, the judged
 * signatures and the caller's requirement in a Verification. VerifyText then prints the
 * differences and asks SignatureFailures, which weighs the verdict against that requirement, what
 * to report of the signature.
 */
#include "report/verify_report.h"

#include <filesystem>

#include "base/error.h"
#include "preflight/setup_check.h"
#include "report/lines.h"
#include "report/signature_report.h"
#include "table/names.h"

namespace {

std::string DifferenceLine(const TableDifference &difference, CodePage codePage)
{
    using Kind = TableDifference::Kind;
    std::string name = PrintableName(difference.name, codePage);
    switch (difference.kind) {
    case Kind::kMissing: return "missing " + name;
    case Kind::kExtra: return "extra " + name;
    case Kind::kOrder:
        return "order: " + name + " is entry " + std::to_string(difference.tableIndex) +
               ", the inputs make it entry " + std::to_string(difference.inputIndex);
    case Kind::kSize:
        return "differs " + name + ": " + std::to_string(difference.tableSize) + " \u2192 " +
               std::to_string(difference.inputSize) + " bytes";
    case Kind::kBytes: return "differs " + name + ": same size, other bytes";
    }
    return name;
}

} // namespace

std::vector<std::string> Verification::SignatureFailures() const
{
    // Verify leaves this empty only for a raw table, and it refuses a raw table when a signature
    // or signer is required, so no requirement is lost here.
    if (!signature)
        return {};
    const Verdict &verdict = signature->verdict;
    // Faults count as failures even when no signature was asked for; a plain lack of one counts
    // only when it was.
    std::vector<std::string> failures = verdict.faults;
    if (!verdict.present && (requirement.required || requirement.signer))
        failures.push_back("none: the launcher is not signed");
    if (!verdict.present || !failures.empty())
        return failures;
    // Reached only with a signature present and no fault. Denied trust hides a wrong signer, so
    // one reason is given; trust that was not judged is no failure.
    if (verdict.trusted && !*verdict.trusted)
        failures.push_back("not trusted: " + verdict.signatures[0].untrusted);
    else if (requirement.signer && verdict.signer != *requirement.signer)
        failures.push_back("signed by " + Quoted(verdict.signer) + ", not by " + Quoted(*requirement.signer));
    return failures;
}

Verification Verify(const std::string &launcher, const std::vector<InputFile> &inputs, CodePage codePage,
                    const SignatureRequirement &requirement)
{
    namespace fs = std::filesystem;
    PackedFile table(fs::u8path(launcher));
    // Not what pack writes, whatever the entries hold.
    if (table.TrailingBytes())
        throw FileError(launcher, table.TrailingBytesText());
    // Thrown early because a raw table gets no judged signature, and SignatureFailures would then
    // report nothing despite the requirement.
    if (!table.Resources() && (requirement.required || requirement.signer))
        throw FileError(launcher, "a raw table, which carries no signature: --require-signature and --signer "
                                  "are for launchers");
    CheckPackedSetup(inputs, {table.Resources(), fs::u8path(launcher).filename().u8string()}, codePage,
                     Refusing::kUnstartable);
    Verification verification{launcher, inputs.size(), codePage, CompareTable(table, inputs), std::nullopt,
                              requirement};
    // A signer named without roots is judged by the host's own policy, where it has one.
    if (table.Resources() && requirement.signer && !requirement.roots)
        verification.signature = JudgedByHost(table.Signatures(), launcher);
    // Covers what the host did not judge: no signer named, roots given, or a host that returned no
    // judgement.
    if (table.Resources() && !verification.signature)
        verification.signature = Judged(table.Signatures(), requirement.roots);
    return verification;
}

std::string VerifyText(const Verification &verification)
{
    std::vector<std::string> lines;
    for (const auto &difference : verification.differences)
        lines.push_back(DifferenceLine(difference, verification.codePage));
    size_t count = verification.inputs;
    // Tested before any signature line is added, so this sentence speaks of the contents alone and
    // a signature failure may still follow it.
    if (lines.empty())
        lines.push_back(QuotedPath(verification.launcher) + " holds exactly the " + std::to_string(count) +
                        (count == 1 ? " file" : " files") + " of the inputs");
    std::vector<std::string> failures = verification.SignatureFailures();
    for (const auto &failure : failures)
        lines.push_back("signature: " + failure);
    // An unsigned launcher with no requirement has no failures either, so presence is tested too,
    // and nothing is printed for it.
    if (failures.empty() && verification.signature && verification.signature->verdict.present) {
        const Verdict &verdict = verification.signature->verdict;
        for (const std::string &note : verification.signature->facts.Notes())
            lines.push_back("signature: note: " + note);
        lines.push_back("signature: intact, signed by " + Quoted(verdict.signer));
        // Denied trust would have been a failure, so a value here can only be true.
        if (verdict.trusted)
            lines.push_back("signature: " + TrustedText(verdict.signatures[0]));
    }
    return TextLines(lines);
}
