// What Windows will make of the signatures of the payload's programs once the launcher has
// written them to the temporary folder, where the launcher's own signature no longer covers
// them: application control and the consent prompt see setup.exe's own.
#ifndef PACK_PREFLIGHT_PAYLOAD_SIGNATURES_H
#define PACK_PREFLIGHT_PAYLOAD_SIGNATURES_H

#include <string>
#include <vector>

#include "preflight/preflight.h"

// The findings on the signatures of setup.exe and the payload's other programs and DLLs
// (.exe, .dll): a signature that does not hold (a warning), and programs signed by another
// signer than setup.exe (a note for each signer).
std::vector<Finding> CheckPayloadSignatures(const std::vector<PayloadFile> &payload);

#endif
