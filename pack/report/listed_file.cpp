#include "report/listed_file.h"

#include <filesystem>

#include "base/error.h"
#include "base/sha256.h"
#include "files/range_reader.h"
#include "pe/manifest_resource.h"
#include "preflight/manifest_facts.h"
#include "preflight/setup_check.h"
#include "table/table_reader.h"

namespace fs = std::filesystem;

namespace {

// Through buffer, kept for every entry.
std::string EntrySha256(const PackedFile &table, const FileEntry &entry, ChunkBuffer &buffer)
{
    Sha256 digest;
    ForEachChunk(table.EntryRange(entry), buffer,
                 [&](const unsigned char *data, size_t size) { digest.Add(data, size); });
    return digest.Hex();
}

ProgramManifestFacts ReadProgramManifest(const ResourceTree &resources)
{
    ProgramManifestFacts facts;
    const Resource *manifest = ProgramManifest(resources);
    facts.present = manifest != nullptr;
    if (!manifest)
        return facts;
    try {
        facts.read = ReadManifestFacts(*manifest, "manifest");
    } catch (const PackError &failure) {
        facts.xmlError = failure.what();
    }
    return facts;
}

} // namespace

ListedFile ReadListedFile(const std::string &file, CodePage codePage, bool hash,
                          const std::vector<std::string> &accepts)
{
    PackedFile table(fs::u8path(file));
    ListedFile listed;
    listed.file = file;
    listed.codePage = codePage;
    listed.launcher = table.Resources() != nullptr;
    listed.language = table.Language();
    ChunkBuffer buffer;
    for (const auto &entry : table.Entries())
        listed.entries.push_back(
            {entry.name, entry.size, hash ? std::optional(EntrySha256(table, entry, buffer)) : std::nullopt});
    ResourceTree none;
    const ResourceTree &resources = listed.launcher ? *table.Resources() : none;
    listed.branding = ReadBrandingFacts(resources);
    listed.manifest = ReadProgramManifest(resources);
    listed.signature.present = table.HasSignature();
    if (const FileEntry *setup = SetupEntry(table.Entries()))
        listed.setupName = setup->name;
    // An unreadable manifest the preflight reads again, to name it in its refusal.
    const ManifestFacts *manifest = listed.manifest.read ? &*listed.manifest.read : nullptr;
    listed.findings =
        CheckListedSetup(table, {table.Resources(), fs::u8path(file).filename().u8string(), manifest}, codePage, accepts);
    if (table.TrailingBytes())
        listed.findings.push_back({Severity::Note, "trailing-bytes", "",
                                   table.TrailingBytesText() + "; the launcher ignores what follows its entries", ""});
    return listed;
}
