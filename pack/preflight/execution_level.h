// The execution level an application manifest requests: whether Windows starts the program
// elevated, and whether it can start it from an unelevated one.
#ifndef PACK_PREFLIGHT_EXECUTION_LEVEL_H
#define PACK_PREFLIGHT_EXECUTION_LEVEL_H

#include <string>

#include "base/byte_view.h"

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

// "asInvoker", ..., as a manifest spells it; "no execution level" for kUnstated.
std::string LevelName(ExecutionLevel level);

#endif
