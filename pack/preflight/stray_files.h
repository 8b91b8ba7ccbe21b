// Files a folder input sweeps in that the publisher never meant to ship: what Explorer, the
// Finder and editors leave in folders.
#ifndef PACK_PREFLIGHT_STRAY_FILES_H
#define PACK_PREFLIGHT_STRAY_FILES_H

#include <vector>

#include "preflight/preflight.h"

// A note for each such file of payload that came from a folder, not one named by itself; at
// most kMostFindingsOfAKind, and one that counts the rest.
void AddStrayFileNotes(const std::vector<PayloadFile> &payload, std::vector<Finding> &findings);

#endif
