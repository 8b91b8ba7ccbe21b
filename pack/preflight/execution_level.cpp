#include "preflight/execution_level.h"

#include "base/printable.h"
#include "platform/xml.h"

namespace {

const ExecutionLevel kLevels[] = {ExecutionLevel::kAsInvoker, ExecutionLevel::kHighestAvailable,
                                  ExecutionLevel::kRequireAdministrator};

} // namespace

std::string LevelName(ExecutionLevel level)
{
    switch (level) {
    case ExecutionLevel::kUnstated: return "no execution level";
    case ExecutionLevel::kAsInvoker: return "asInvoker";
    case ExecutionLevel::kHighestAvailable: return "highestAvailable";
    case ExecutionLevel::kRequireAdministrator: return "requireAdministrator";
    }
    return "";
}

ExecutionLevel RequestedExecutionLevel(const ByteView &xml)
{
    platform::XmlAttribute level = platform::FindXmlAttribute(xml, "requestedExecutionLevel", "level");
    if (!level.elementFound)
        return ExecutionLevel::kUnstated;
    if (!level.value)
        throw PackError(Quoted(xml.What()) + ": requestedExecutionLevel has no level attribute");
    for (ExecutionLevel known : kLevels)
        if (*level.value == LevelName(known))
            return known;
    throw PackError(Quoted(xml.What()) + ": requestedExecutionLevel level=\"" + Quoted(*level.value) +
                    "\" is none of asInvoker, highestAvailable, requireAdministrator");
}
