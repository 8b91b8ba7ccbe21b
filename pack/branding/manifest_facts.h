// What a program's manifest tells Windows about starting it and loading its DLLs, read once:
// the execution level it requests (whether Windows starts the program elevated, and whether
// it can start it from an unelevated one), uiAccess and the DLLs it redirects.
#ifndef PACK_BRANDING_MANIFEST_FACTS_H
#define PACK_BRANDING_MANIFEST_FACTS_H

#include <string>
#include <vector>

#include "base/byte_view.h"
#include "pe/resource_tree.h"
#include "platform/xml.h"

enum class ExecutionLevel {
    kUnstated, // no requestedExecutionLevel: the platform decides
    kAsInvoker,
    kHighestAvailable,
    kRequireAdministrator,
};

struct ManifestFacts {
    ExecutionLevel level = ExecutionLevel::kUnstated;
    bool uiAccess = false;
    std::vector<std::string> redirectedDlls; // sent to the system folder
};

// The facts of manifest, named what in messages; throws PackError for one Windows cannot read.
ManifestFacts ReadManifestFacts(const Resource &manifest, const std::string &what);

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

#endif
