#include "platform/xml.h"

#include "base/bounds.h"
#include "base/error.h"
#include "base/printable.h"

namespace platform {

void CountHeld(const ByteView &xml, const XmlElement &element, uint64_t &held)
{
    held += sizeof element + element.space.size() + element.name.size();
    for (const auto &attribute : element.attributes)
        held += sizeof attribute + attribute.first.size() + attribute.second.size();
    if (held > kMostXmlMemory)
        throw PackError(QuotedPath(xml.What()) + ": its elements take more than " + std::to_string(kMostXmlMemory) +
                        " bytes as read, more than a manifest may");
}

} // namespace platform
