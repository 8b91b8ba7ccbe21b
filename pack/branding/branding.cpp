/*
 * Loads an icon, version information and a manifest as the options ask, puts them into a resource
 * tree, and reports what a tree carries. ReadBranding reads the input files, so ApplyBranding
 * works from memory alone. An item that was not given leaves the tree's own resources of that kind
 * as they are.
 */
#include "branding/branding.h"

#include <algorithm>

#include "base/bounds.h"
#include "base/error.h"
#include "base/printable.h"
#include "base/text_file.h"
#include "launcher_resources.h"

namespace {

bool IsXmlSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

ManifestFile ReadManifestFile(const std::filesystem::path &xml)
{
    std::vector<unsigned char> bytes = ReadWholeFile(xml, kLongestManifest, "a manifest");
    if (bytes.empty())
        throw FileError(xml, "the manifest is empty");
    // Checked as text where it has a byte-order mark, which the XML parsers read too; as
    // bytes otherwise, for XML may declare an encoding of its own.
    std::string text = HasByteOrderMark(bytes) ? TextFileUtf8(bytes, xml) : std::string(bytes.begin(), bytes.end());
    auto first = std::find_if_not(text.begin(), text.end(), IsXmlSpace);
    auto last = std::find_if_not(text.rbegin(), text.rend(), IsXmlSpace);
    // In text of white space alone first is at the end, and testing that before the rest keeps
    // both iterators from being dereferenced there.
    if (first == text.end() || *first != '<' || *last != '>')
        throw FileError(xml, "not an XML manifest: it must start with '<' and end with '>'");
    // The resource takes the file's own bytes, mark and encoding included; text served only for
    // the checks.
    Resource resource{ResourceId::Number(kManifestType), ResourceId::Number(kManifestName),
                      ResourceId::Number(LAUNCHER_LANGUAGE), 0, {{std::move(bytes)}}};
    // Must come before the return, which moves resource away.
    ManifestFacts facts = ReadManifestFacts(resource, xml.u8string());
    return {std::move(resource), std::move(facts)};
}

Branding ReadBranding(const BrandingOptions &options)
{
    Branding branding;
    if (options.icon)
        branding.icon.emplace(*options.icon);
    if (options.versionInfoFile)
        branding.version.AddFile(*options.versionInfoFile);
    // Assignments go in after the file's values, in the order given.
    for (const auto &assignment : options.versionInfo)
        branding.version.Add(assignment, "--version-info " + Quoted(assignment));
    if (options.manifest)
        branding.manifest = ReadManifestFile(*options.manifest);
    return branding;
}

std::vector<std::filesystem::path> BrandingFiles(const BrandingOptions &options)
{
    std::vector<std::filesystem::path> files;
    // The result keeps this order and leaves out what was not given.
    for (const auto &file : {options.icon, options.versionInfoFile, options.manifest})
        if (file)
            files.push_back(*file);
    return files;
}

void ApplyBranding(ResourceTree &resources, const Branding &branding)
{
    if (branding.icon)
        SetLauncherIcon(resources, *branding.icon);
    // The version is not optional like the other two, so Empty stands for "not given"; without the
    // test, empty information would replace the tree's own.
    if (!branding.version.Empty())
        resources.Replace({ResourceId::Number(kVersionType), ResourceId::Number(kVersionName),
                            ResourceId::Number(LAUNCHER_LANGUAGE), 0, {{branding.version.Bytes()}}});
    if (branding.manifest)
        resources.Replace(branding.manifest->resource);
}

BrandingFacts ReadBrandingFacts(const ResourceTree &resources)
{
    BrandingFacts facts{ReadIconGroups(resources), ReadVersionInfo(resources), {}};
    // A tree may hold several manifests, under different names or languages, so each is listed
    // with both, and with its size rather than its content.
    for (const auto &resource : resources.Resources())
        if (resource.type == ResourceId::Number(kManifestType))
            facts.manifests.push_back({resource.name, resource.language, resource.data.Size()});
    return facts;
}
