// What Windows will do with a launcher's setup program when the launcher starts it from the
// temporary folder: whether it can start at all, and which DLLs it would load from there.
#ifndef PACK_PREFLIGHT_PREFLIGHT_H
#define PACK_PREFLIGHT_PREFLIGHT_H

#include <string>
#include <string_view>
#include <vector>

#include "output/file_range.h"
#include "pe/resource_tree.h"

struct Finding {
    bool refusal = false; // the launcher could start the setup program on no machine
    std::string message;  // one line naming the setup program and the problem
    std::string remedy;   // what the publisher changes; several findings may share one
};

// The findings for the setup program in setup, named name in messages, packed with the
// files payload names, under a launcher whose manifest is launcherManifest (null: none).
std::vector<Finding> CheckSetupProgram(const FileRange &setup, const std::string &name,
                                       const std::vector<std::string> &payload, const Resource *launcherManifest);

// The application manifest of an image's resources (type 24, ID 1, any language), or null.
const Resource *ProgramManifest(const ResourceTree &resources);

#endif
