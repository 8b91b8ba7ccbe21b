// What list shows of Authenticode signatures, the launcher's and each PE entry's: as lines of
// text and as JSON, from the same facts.
#ifndef PACK_REPORT_SIGNATURE_REPORT_H
#define PACK_REPORT_SIGNATURE_REPORT_H

#include <optional>
#include <string>
#include <vector>

#include "pe/authenticode.h"
#include "report/json_writer.h"

// A line for each signature, then its time stamp and unauthenticated data, then what fails.
std::vector<std::string> SignatureLines(const Authenticode &signatures);
// The short form for an entry: "unsigned", "signed by NAME (sha256)", and what fails.
std::string SignatureSummary(const Authenticode &signatures);

// The "signature" member of list --json: the facts above, or null for a file that is no image.
void WriteSignatures(JsonWriter &json, const std::optional<Authenticode> &signatures);

#endif
