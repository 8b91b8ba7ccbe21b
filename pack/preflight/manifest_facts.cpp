/*
 * Gets a manifest's bytes, parses them once and derives the facts from that one element list;
 * nothing is caught here, so a PackError passes to the caller.
 */
#include "preflight/manifest_facts.h"

#include "pe/manifest_resource.h"
#include "platform/xml.h"
#include "preflight/redirected_dlls.h"

ManifestFacts ReadManifestFacts(const Resource &manifest, const std::string &what)
{
    std::vector<unsigned char> xml = ManifestBytes(manifest, what);
    std::vector<platform::XmlElement> elements = platform::ReadXmlElements(ByteView(xml, what));
    return {RequestedExecutionLevel(elements, what), RequestsUiAccess(elements), RedirectedDlls(elements)};
}
