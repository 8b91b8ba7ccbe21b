// Reading XML with the host's own parser: expat on POSIX hosts, XmlLite on Windows. Both read
// the whole document and refuse it when it is not well-formed, so that a manifest gives the
// same result on every host.
#ifndef PACK_PLATFORM_XML_H
#define PACK_PLATFORM_XML_H

#include <optional>
#include <string>

#include "base/byte_view.h"

namespace platform {

struct XmlAttribute {
    bool elementFound = false;        // an element of that local name is in the document
    std::optional<std::string> value; // the attribute of the first such element, in UTF-8
};

// The unprefixed attribute named attribute of the first element whose local name is element,
// in whatever namespace or prefix; throws PackError naming xml.What() for XML that is not
// well-formed.
XmlAttribute FindXmlAttribute(const ByteView &xml, const std::string &element, const std::string &attribute);

} // namespace platform

#endif
