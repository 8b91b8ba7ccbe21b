#include "report/listed_file.h"

#include <algorithm>
#include <filesystem>

#include "base/error.h"
#include "base/sha256.h"
#include "branding/manifest_facts.h"
#include "files/range_reader.h"
#include "pe/manifest_resource.h"
#include "pe/pe_image.h"
#include "preflight/setup_check.h"
#include "table/table_reader.h"

namespace fs = std::filesystem;

namespace {

// Through buffer, kept for every range read; start, when given, gets the first two bytes,
// which tell a PE image.
std::string RangeSha256(const FileRange &range, ChunkBuffer &buffer, std::string *start = nullptr)
{
    Sha256 digest;
    ForEachChunk(range, buffer, [&](const unsigned char *data, size_t size) {
        if (start && start->size() < 2)
            start->append(reinterpret_cast<const char *>(data), std::min<size_t>(size, 2 - start->size()));
        digest.Add(data, size);
    });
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

// A PE image of a program or a DLL, with its version strings; any other entry is data.
void ReadEntryImage(const PackedFile &table, const FileEntry &entry, ListedEntry &listed)
{
    std::optional<PeImage> image;
    try {
        image.emplace(table.EntryRange(entry), entry.name);
    } catch (const PackError &) {
        return;
    }
    if (image->Characteristics() & kFileDll)
        listed.kind = EntryKind::kDll;
    else if (image->Characteristics() & kFileExecutableImage)
        listed.kind = EntryKind::kProgram;
    try {
        listed.versionStrings = VersionStrings(ResourceTree(*image));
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

// The signatures of an entry that is a PE image; none for any other file.
std::optional<Authenticode> EntrySignatures(const PackedFile &table, const FileEntry &entry)
{
    // Most entries are no image: their first bytes, in the mapping, say so without a read.
    if (entry.size < 2 || entry.data[0] != 'M' || entry.data[1] != 'Z')
        return std::nullopt;
    std::optional<PeImage> image;
    try {
        image.emplace(table.EntryRange(entry), entry.name);
    } catch (const PackError &) {
        return std::nullopt; // no PE image: nothing to sign
    }
    return ReadAuthenticode(*image);
}

} // namespace

ListedFile ReadListedFile(const std::string &file, CodePage codePage, bool hash,
                          const std::vector<std::string> &accepts, bool inventory)
{
    PackedFile table(fs::u8path(file));
    ListedFile listed;
    listed.file = file;
    listed.codePage = codePage;
    listed.launcher = table.Resources() != nullptr;
    listed.language = table.Language();
    ChunkBuffer buffer;
    for (const auto &entry : table.Entries()) {
        ListedEntry &listedEntry = listed.entries.emplace_back();
        listedEntry.name = entry.name;
        listedEntry.size = entry.size;
        // Only an entry that starts as an image is read as one: opening each would cost more.
        std::string start;
        if (hash || inventory)
            listedEntry.sha256 = RangeSha256(table.EntryRange(entry), buffer, &start);
        if (inventory && start == "MZ")
            ReadEntryImage(table, entry, listedEntry);
        listedEntry.signature = EntrySignatures(table, entry);
    }
    if (inventory)
        listed.sha256 = FileSha256(fs::u8path(file), buffer);
    ResourceTree none;
    const ResourceTree &resources = listed.launcher ? *table.Resources() : none;
    listed.branding = ReadBrandingFacts(resources);
    listed.manifest = ReadProgramManifest(resources);
    if (listed.launcher)
        listed.signature = table.Signatures();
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
