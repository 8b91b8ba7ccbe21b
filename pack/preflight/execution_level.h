// The execution level Windows gives a 32-bit program whose manifest states none: its installer
// detection elevates what looks like a setup program.
#ifndef PACK_PREFLIGHT_EXECUTION_LEVEL_H
#define PACK_PREFLIGHT_EXECUTION_LEVEL_H

#include <optional>
#include <string>
#include <vector>

#include "branding/version_info.h"

// What sets off Windows' installer detection, which elevates a 32-bit program that states no
// execution level: "setup", "install", "update" or "patch", in any case, in its file name or
// in the version strings detection reads. The first place found, as "its name myapp-setup.exe"
// or "its FileDescription \"MyApp Setup\""; none when detection leaves the program unelevated.
std::optional<std::string> InstallerDetection(const std::string &fileName, const std::vector<VersionString> &strings);

// The words detection looks for, "setup", ...; the version strings it reads, "FileDescription", ....
const std::vector<std::string> &InstallerWords();
const std::vector<std::string> &InstallerDetectedStrings();

#endif
