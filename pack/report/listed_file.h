// What list reports of a launcher or a raw table, read once: list and list --json render
// these facts, each in its own form.
#ifndef PACK_REPORT_LISTED_FILE_H
#define PACK_REPORT_LISTED_FILE_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "branding/branding.h"
#include "pe/signature_verdict.h"
#include "preflight/installer_engine.h"
#include "preflight/preflight.h"
#include "table/inputs.h"

// What an entry is: a PE image of a program or of a DLL, or anything else.
enum class EntryKind { kData, kProgram, kDll };

struct ListedEntry {
    std::string name; // its bytes
    uint64_t size = 0;
    std::optional<std::string> sha256; // with --hash
    // With the inventory: what it is, and for a PE image its version strings or why they
    // cannot be read.
    EntryKind kind = EntryKind::kData;
    std::vector<VersionString> versionStrings;
    std::optional<std::string> versionError;
    std::optional<JudgedSignatures> signature; // of a PE program or DLL; none for another file
    std::optional<InstallerEngine> engine; // of a PE program whose resources can be read
    std::vector<size_t> importedEntries;    // with the inventory: the entries (from 0) a PE image imports
};

// The program's own manifest (ID 1): the level it requests, or why it cannot be read.
struct ProgramManifestFacts {
    bool present = false;
    std::optional<ManifestFacts> read; // none when absent or unreadable
    std::optional<std::string> xmlError;
};

struct ListedFile {
    std::string file; // as given
    CodePage codePage; // the one its names are shown in
    bool launcher = false; // else a raw table
    std::optional<ResourceId> language; // of a launcher's table
    std::vector<ListedEntry> entries;
    BrandingFacts branding; // none for a raw table
    ProgramManifestFacts manifest;
    std::optional<JudgedSignatures> signature; // of a launcher; none for a raw table
    std::optional<std::string> setupName; // the entry the launcher starts
    std::vector<Finding> findings;        // for that entry; a refusal (FindingCode::kNoSetup) without one
    std::optional<std::string> sha256;    // the file's own, with the inventory
    std::optional<std::string> stubSha256; // a launcher's stub, with the inventory (StubSha256)
};

// The SHA-256 of a launcher's stub within it: the raw data of every section but the resource
// section, in file order, which packing leaves as the stub has them; so a launcher and the stub
// it was packed into give the same. Throws PackError for a file that is no PE image.
std::string StubSha256(const std::filesystem::path &image);

// Reads file whole; throws PackError naming what is wrong. hash: each entry's SHA-256 too;
// accepts: the findings --accept names; inventory (sbom's): the hashes, the file's own
// SHA-256 and what each entry is; roots: those --trust gives, against which signatures are judged.
ListedFile ReadListedFile(const std::string &file, CodePage codePage, bool hash,
                          const std::vector<std::string> &accepts = {}, bool inventory = false,
                          const platform::TrustRoots *roots = nullptr);

#endif
