#include "branding/branding.h"

#include <algorithm>

#include "base/bounds.h"
#include "base/error.h"
#include "base/text_file.h"
#include "launcher_resources.h"

namespace {

bool IsXmlSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void AddOrNone(std::vector<std::string> &lines, std::vector<std::string> found, const std::string &none)
{
    if (found.empty())
        found.push_back(none);
    lines.insert(lines.end(), found.begin(), found.end());
}

} // namespace

Resource ManifestResource(const std::filesystem::path &xml)
{
    std::vector<unsigned char> bytes = ReadWholeFile(xml, kLongestManifest, "a manifest");
    if (bytes.empty())
        throw FileError(xml, "the manifest is empty");
    // Checked as text where it has a byte-order mark, which the XML parsers read too; as
    // bytes otherwise, for XML may declare an encoding of its own.
    std::string text = HasByteOrderMark(bytes) ? TextFileUtf8(bytes, xml) : std::string(bytes.begin(), bytes.end());
    auto first = std::find_if_not(text.begin(), text.end(), IsXmlSpace);
    auto last = std::find_if_not(text.rbegin(), text.rend(), IsXmlSpace);
    if (first == text.end() || *first != '<' || *last != '>')
        throw FileError(xml, "not an XML manifest: it must start with '<' and end with '>'");
    return {ResourceId::Number(kManifestType), ResourceId::Number(kManifestName),
            ResourceId::Number(LAUNCHER_LANGUAGE), 0, {{std::move(bytes)}}};
}

void ApplyBranding(ResourceTree &resources, const Branding &branding)
{
    if (branding.icon)
        SetLauncherIcon(resources, *branding.icon);
    if (!branding.version.Empty())
        resources.Replace({ResourceId::Number(kVersionType), ResourceId::Number(kVersionName),
                            ResourceId::Number(LAUNCHER_LANGUAGE), 0, {{branding.version.Bytes()}}});
    if (branding.manifest)
        resources.Replace(*branding.manifest);
}

std::vector<std::string> DescribeBranding(const ResourceTree &resources)
{
    std::vector<std::string> lines, manifests;
    AddOrNone(lines, DescribeIcons(resources), "icon: none");
    AddOrNone(lines, DescribeVersionInfo(resources), "version info: none");
    for (const auto &resource : resources.Resources())
        if (resource.type == ResourceId::Number(kManifestType))
            manifests.push_back("manifest " + resource.name.Text() + ": " + std::to_string(resource.data.Size()) +
                                " bytes");
    AddOrNone(lines, manifests, "manifest: none");
    return lines;
}
