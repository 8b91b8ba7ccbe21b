// Reading XML with the host's own parser: expat on POSIX hosts, XmlLite on Windows. Both read
// the whole document and refuse it when it is not well-formed, and both give the elements in
// the same form, so that a manifest gives the same result on every host.
#ifndef PACK_PLATFORM_XML_H
#define PACK_PLATFORM_XML_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/byte_view.h"
#include "base/error.h"

namespace platform {

struct XmlElement {
    static constexpr size_t kNoParent = static_cast<size_t>(-1);
    std::string space;                             // the namespace URI; empty for none
    std::string name;                              // the local name, without prefix
    std::map<std::string, std::string> attributes; // the unprefixed ones, in UTF-8
    size_t parent = kNoParent;                     // the index of the enclosing element
};

// The elements of the document in document order; throws PackError naming xml.What() for XML
// that is not well-formed, or that one host's parser would read and the other's, or Windows'
// own manifest reader, would not: the rules of CheckReadableAlike and CheckElement.
std::vector<XmlElement> ReadXmlElements(const ByteView &xml);

// What both hosts refuse before their parser sees the text: an encoding other than UTF-8 or
// UTF-16 little-endian with its byte-order mark, and a document type declaration with an
// internal subset. Throws PackError naming xml.What().
void CheckReadableAlike(const ByteView &xml);

// Checks the element just read, depth deep (1 for the root), and adds what it takes in memory
// to held; throws PackError naming xml.What() once the elements nest more than kMostXmlDepth
// deep, or take more than kMostXmlMemory together.
void CheckElement(const ByteView &xml, const XmlElement &element, size_t depth, uint64_t &held);

// The errors both hosts' readers give, in the same words, so that a manifest is refused alike
// on every host.
PackError XmlTooLarge(const ByteView &xml);
PackError XmlOutOfMemory(const ByteView &xml);
PackError XmlNotWellFormed(const ByteView &xml, uint64_t line, const std::string &problem);

} // namespace platform

#endif
