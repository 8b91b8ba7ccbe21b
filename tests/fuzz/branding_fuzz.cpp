// Fuzzes the reading of a publisher's branding files as pack reads them: the first byte chooses
// an icon ('i'), a version-info file ('v') or a manifest (anything else), the rest is the file.
// What reads is put into the resources, laid out and described, as pack and list would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/error.h"
#include "branding/branding.h"
#include "fuzz_input.h"
#include "pe/resource_tree.h"

namespace {

Branding ReadBranding(uint8_t kind)
{
    Branding branding;
    if (kind == 'i') {
        branding.icon.emplace(fuzz::InputPath());
        fuzz::Expect(!branding.icon->Images().empty());
    } else if (kind == 'v') {
        branding.version.AddFile(fuzz::InputPath());
    } else {
        branding.manifest = ReadManifestFile(fuzz::InputPath());
    }
    return branding;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::atexit(fuzz::RemoveInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    fuzz::WriteInput(data + 1, size - 1);
    try {
        Branding branding = ReadBranding(data[0]);
        ResourceTree resources;
        ApplyBranding(resources, branding);
        BrandingFacts facts = ReadBrandingFacts(resources);
        fuzz::Expect(facts.icons.size() == (branding.icon ? 1 : 0));
        ResourceSection section = resources.Layout(0x1000);
        fuzz::Expect(section.dataOffsets.size() == resources.Resources().size());
    } catch (const PackError &) {
    }
    return 0;
}
