/*
 * Finds a program's manifest among its resources and reads its bytes, up to a size limit.
 */
#include "pe/manifest_resource.h"

#include "base/bounds.h"
#include "base/error.h"

const Resource *ProgramManifest(const ResourceTree &resources)
{
    return resources.FindAnyLanguage(ResourceId::Number(kManifestType), ResourceId::Number(kManifestName));
}

std::vector<unsigned char> ManifestBytes(const Resource &manifest, const std::string &what)
{
    // Checked before Read, so that an oversized manifest is refused unread; exactly
    // kLongestManifest bytes still pass.
    if (manifest.data.Size() > kLongestManifest)
        throw PackError(what + ": " + std::to_string(manifest.data.Size()) + " bytes, more than a manifest may hold (" +
                        std::to_string(kLongestManifest) + " bytes)");
    return manifest.data.Read();
}
