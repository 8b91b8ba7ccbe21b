#include "report/listed_file.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "base/ascii.h"
#include "base/bounds.h"
#include "base/error.h"
#include "base/sha256.h"
#include "branding/manifest_facts.h"
#include "files/range_reader.h"
#include "pe/imports.h"
#include "pe/manifest_resource.h"
#include "pe/pe_image.h"
#include "preflight/setup_check.h"
#include "table/table_reader.h"

namespace fs = std::filesystem;

namespace {

// Through buffer, kept for every range read.
std::string RangeSha256(const FileRange &range, ChunkBuffer &buffer)
{
    Sha256 digest;
    ForEachChunk(range, buffer, [&](const unsigned char *data, size_t size) { digest.Add(data, size); });
    return digest.Hex();
}

// The whole file, which must still be as the table was read from it.
std::string FileSha256(const fs::path &file, ChunkBuffer &buffer)
{
    std::error_code ec;
    uint64_t size = fs::file_size(file, ec);
    if (ec)
        throw FileError(file, "cannot read: " + ec.message());
    return RangeSha256({file, 0, size, true}, buffer);
}

// What an entry that is a PE image holds, read from one opening of it: its signatures, the
// engine of a program, and with the inventory (byName given) whether it is a program or a DLL,
// the entries it imports and its version strings; any other entry is data.
// The entries whose names image's import tables name (ASCII case ignored), in table order:
// byName maps each lower-case name to its entry. None when the tables cannot be read; the
// preflight names that fault.
std::vector<size_t> ImportedEntries(const PeImage &image, const std::map<std::string, size_t> &byName)
{
    std::set<size_t> found;
    size_t names = 0;
    try {
        ForEachImportedDll(ReaderOf(image), image.Directory(kImportDirectory), image.Directory(kDelayImportDirectory),
                           image.ImageBase(), [&](const ImportedDll &dll) {
                               if (++names > kMostImportedDlls)
                                   throw image.Error("more than " + std::to_string(kMostImportedDlls) +
                                                     " DLL names in its import tables");
                               auto entry = byName.find(AsciiLower(dll.name));
                               if (entry != byName.end())
                                   found.insert(entry->second);
                           });
    } catch (const PackError &) {
        return {};
    }
    return std::vector<size_t>(found.begin(), found.end());
}

void ReadEntryImage(const PackedFile &table, const FileEntry &entry, const std::map<std::string, size_t> *byName,
                    const platform::TrustRoots *roots, ListedEntry &listed)
{
    // Most entries are no image: their first bytes, in the mapping, say so without a read.
    if (entry.size < 2 || entry.data[0] != 'M' || entry.data[1] != 'Z')
        return;
    std::optional<PeImage> image;
    try {
        image.emplace(table.EntryRange(entry), entry.name);
    } catch (const PackError &) {
        return; // no PE image: nothing to sign
    }
    listed.signature = Judged(ReadAuthenticode(*image), roots);
    bool dll = image->Characteristics() & kFileDll;
    bool program = !dll && (image->Characteristics() & kFileExecutableImage);
    std::optional<ResourceTree> resources;
    std::string resourceError;
    try {
        resources.emplace(*image);
    } catch (const PackError &error) {
        resourceError = error.what();
    }
    if (program && resources)
        listed.engine = DetectInstallerEngine(*image, *resources);
    if (!byName)
        return;
    listed.importedEntries = ImportedEntries(*image, *byName);
    listed.kind = dll ? EntryKind::kDll : program ? EntryKind::kProgram : EntryKind::kData;
    try {
        if (resources)
            listed.versionStrings = VersionStrings(*resources);
        else
            listed.versionError = resourceError;
    } catch (const PackError &error) {
        listed.versionError = error.what();
    }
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

std::string StubSha256(const std::filesystem::path &file)
{
    PeImage image(file);
    DataDirectory resources = image.Directory(kResourceDirectory);
    std::vector<SectionHeader> sections = image.Sections();
    std::sort(sections.begin(), sections.end(),
              [](const SectionHeader &a, const SectionHeader &b) { return a.rawOffset < b.rawOffset; });
    Sha256 digest;
    ChunkBuffer buffer;
    for (const SectionHeader &section : sections) {
        bool holdsResources = resources.address >= section.virtualAddress &&
                              resources.address - section.virtualAddress < std::max(section.virtualSize, section.rawSize);
        if (holdsResources || section.rawSize == 0)
            continue;
        if (uint64_t{section.rawOffset} + section.rawSize > image.FileSize())
            throw image.Error("section " + Quoted(section.name) + " runs past the end of the file");
        ForEachChunk({image.Path(), section.rawOffset, section.rawSize, false}, buffer,
                     [&](const unsigned char *data, size_t size) { digest.Add(data, size); });
    }
    return digest.Hex();
}

ListedFile ReadListedFile(const std::string &file, CodePage codePage, bool hash,
                          const std::vector<std::string> &accepts, bool inventory, const platform::TrustRoots *roots)
{
    PackedFile table(fs::u8path(file));
    ListedFile listed;
    listed.file = file;
    listed.codePage = codePage;
    listed.launcher = table.Resources() != nullptr;
    listed.language = table.Language();
    ChunkBuffer buffer;
    std::map<std::string, size_t> byName;
    for (const auto &entry : table.Entries())
        byName.emplace(AsciiLower(entry.name), byName.size());
    for (const auto &entry : table.Entries()) {
        ListedEntry &listedEntry = listed.entries.emplace_back();
        listedEntry.name = entry.name;
        listedEntry.size = entry.size;
        if (hash || inventory)
            listedEntry.sha256 = RangeSha256(table.EntryRange(entry), buffer);
        ReadEntryImage(table, entry, inventory ? &byName : nullptr, roots, listedEntry);
    }
    if (inventory)
        listed.sha256 = FileSha256(fs::u8path(file), buffer);
    if (inventory && listed.launcher)
        listed.stubSha256 = StubSha256(fs::u8path(file));
    ResourceTree none;
    const ResourceTree &resources = listed.launcher ? *table.Resources() : none;
    listed.branding = ReadBrandingFacts(resources);
    listed.manifest = ReadProgramManifest(resources);
    if (listed.launcher)
        listed.signature = Judged(table.Signatures(), roots);
    if (const FileEntry *setup = SetupEntry(table.Entries()))
        listed.setupName = setup->name;
    // An unreadable manifest the preflight reads again, to name it in its refusal.
    const ManifestFacts *manifest = listed.manifest.read ? &*listed.manifest.read : nullptr;
    listed.findings =
        CheckListedSetup(table, {table.Resources(), fs::u8path(file).filename().u8string(), manifest}, codePage, accepts);
    if (table.TrailingBytes())
        listed.findings.push_back({Severity::Note, FindingCode::kTrailingBytes, "",
                                   table.TrailingBytesText() + "; the launcher ignores what follows its entries"});
    return listed;
}
