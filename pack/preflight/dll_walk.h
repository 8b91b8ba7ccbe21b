// The DLLs a setup program loads: its own imports and, through those that are files of the
// payload, theirs, to any depth. Which of them Windows would look for in the temporary folder,
// where other programs can plant their own, and which payload DLLs cannot load at all.
#ifndef PACK_PREFLIGHT_DLL_WALK_H
#define PACK_PREFLIGHT_DLL_WALK_H

#include <cstddef>
#include <string>
#include <vector>

#include "pe/pe_image.h"
#include "preflight/preflight.h"

// The DLLs a chain in a finding shows at each end; a longer one shows how many lie between.
constexpr size_t kChainEnds = 3;

// How a program that cannot start ends: what refusals say.
extern const char kNeverStarts[];

// Adds the findings for the DLLs setup, the program named name, loads with the payload beside
// it; redirected: the DLLs its manifest sends to the system folder, for every image of the
// process. Each payload DLL is read once; the findings about DLLs are at most
// kMostFindingsOfAKind and one that counts the rest.
void CheckDlls(const PeImage &setup, const std::string &name, const std::vector<std::string> &redirected,
               const std::vector<PayloadFile> &payload, std::vector<Finding> &findings);

#endif
