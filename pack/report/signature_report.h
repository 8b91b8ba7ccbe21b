// What list shows of Authenticode signatures, the launcher's and each PE entry's: as lines of
// text and as JSON, from the same facts.
#ifndef PACK_REPORT_SIGNATURE_REPORT_H
#define PACK_REPORT_SIGNATURE_REPORT_H

#include <optional>
#include <string>
#include <vector>

#include "pe/signature_verdict.h"
#include "report/json_writer.h"

// A line for each signature, then its time stamp, unauthenticated data and verdict, then what
// fails.
std::vector<std::string> SignatureLines(const JudgedSignatures &signatures);
// The short form for an entry: "unsigned", "signed by NAME (sha256)", and what fails or
// whether it is trusted.
std::string SignatureSummary(const JudgedSignatures &signatures);
// A signature's verdict in words: "intact", "intact, trusted at TIME (its time stamp's)",
// "intact, not trusted: WHY", "not intact".
std::string VerdictText(const SignatureVerdict &verdict);
// A trusted signature's trust: "trusted at TIME (its time stamp's); revocation is not checked".
std::string TrustedText(const SignatureVerdict &verdict);

// What every report that judges trust says of revocation.
inline constexpr char kRevocationNotChecked[] = "revocation is not checked";

// The "signature" member of list --json: the facts above, or null for a file that is no image.
void WriteSignatures(JsonWriter &json, const std::optional<JudgedSignatures> &signatures);

#endif
