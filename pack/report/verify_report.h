// What verify finds and says: the differences between a launcher's table and its inputs', and
// what fails its signatures.
#ifndef PACK_REPORT_VERIFY_REPORT_H
#define PACK_REPORT_VERIFY_REPORT_H

#include <optional>
#include <string>
#include <vector>

#include "pe/signature_verdict.h"
#include "table/inputs.h"
#include "table/table_compare.h"

// What a launcher's signatures must be besides intact: any, when required; trusted, when
// roots are given; by the signer of this common name, whose signature must then be trusted.
struct SignatureRequirement {
    bool required = false;
    std::optional<std::string> signer;
    const platform::TrustRoots *roots = nullptr;
};

struct Verification {
    std::string launcher; // as given
    size_t inputs = 0;
    CodePage codePage; // the one the names are shown in
    std::vector<TableDifference> differences; // none when the tables are the same
    std::optional<JudgedSignatures> signature; // a launcher's; none for a raw table
    SignatureRequirement requirement;

    // What fails the signatures: each fault, or what they miss of the requirement
    // ("none: the launcher is not signed").
    std::vector<std::string> SignatureFailures() const;
    bool Passed() const { return differences.empty() && SignatureFailures().empty(); }
};

// Reads launcher and compares its table with the one inputs make, after pack's refusals of
// its setup program (not its warnings: list shows those), and checks a launcher's
// signatures; a requirement on the signature of a raw table is refused.
Verification Verify(const std::string &launcher, const std::vector<InputFile> &inputs, CodePage codePage,
                    const SignatureRequirement &requirement);

// A line for each difference: "missing NAME", "extra NAME", "differs NAME: 10 → 12 bytes" (the
// table's size, then the input's), "differs NAME: same size, other bytes", "order: NAME is
// entry 3, the inputs make it entry 2"; or "FILE holds exactly the 3 files of the inputs".
// Then "signature: " and each failure, or "signature: intact, signed by NAME" and, with roots,
// "signature: trusted, ...".
std::string VerifyText(const Verification &verification);

#endif
