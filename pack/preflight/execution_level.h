// The execution level an application manifest requests: whether Windows starts the program
// elevated, and whether it can start it from an unelevated one.
#ifndef PACK_PREFLIGHT_EXECUTION_LEVEL_H
#define PACK_PREFLIGHT_EXECUTION_LEVEL_H

#include <optional>
#include <string>
#include <vector>

#include "base/byte_view.h"
#include "branding/version_info.h"
#include "platform/xml.h"

enum class ExecutionLevel {
    kUnstated, // no requestedExecutionLevel: the platform decides
    kAsInvoker,
    kHighestAvailable,
    kRequireAdministrator,
};

// The level of the first requestedExecutionLevel element, in whatever namespace or prefix;
// throws PackError naming xml's What() for XML that does not parse or a level Windows does
// not know.
ExecutionLevel RequestedExecutionLevel(const ByteView &xml);
// The same of a manifest's elements as read; what names it in messages.
ExecutionLevel RequestedExecutionLevel(const std::vector<platform::XmlElement> &elements, const std::string &what);

// Whether the requestedExecutionLevel element asks for uiAccess="true": Windows starts such a
// program only signed and from a secure folder (Program Files, the system folder).
bool RequestsUiAccess(const std::vector<platform::XmlElement> &elements);

// "asInvoker", ..., as a manifest spells it; "no execution level" for kUnstated.
std::string LevelName(ExecutionLevel level);

// What sets off Windows' installer detection, which elevates a 32-bit program that states no
// execution level: "setup", "install", "update" or "patch", in any case, in its file name or
// in the version strings detection reads. The first place found, as "its name myapp-setup.exe"
// or "its FileDescription \"MyApp Setup\""; none when detection leaves the program unelevated.
std::optional<std::string> InstallerDetection(const std::string &fileName, const std::vector<VersionString> &strings);

// The words detection looks for, "setup", ...; the version strings it reads, "FileDescription", ....
const std::vector<std::string> &InstallerWords();
const std::vector<std::string> &InstallerDetectedStrings();

#endif
