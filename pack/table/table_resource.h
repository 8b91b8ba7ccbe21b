// Where a launcher carries its file table: resource type FILE, ID 132 (src/launcher_resources.h),
// which pack writes and list, verify and extract find.
#ifndef PACK_TABLE_TABLE_RESOURCE_H
#define PACK_TABLE_TABLE_RESOURCE_H

#include <cstdint>
#include <filesystem>
#include <vector>

#include "pe/resource_tree.h"
#include "table/inputs.h"

// Makes the table of inputs the launcher's only one, in its language: a table left in another
// language is one the launcher could find instead. Records codePage, the one the names were
// packed for, or with none drops a record a repacked launcher held.
void SetTableResource(ResourceTree &resources, const std::vector<InputFile> &inputs, CodePage codePage);

// pack's record of that code page: resource CODEPAGE 1, its number in ASCII digits. The tool
// alone reads it, so that list, verify, extract and sbom read names as they were packed; the
// launcher writes the bytes of each name and never looks for it.
extern const char kCodePageRecordType[];
constexpr uint16_t kCodePageRecordId = 1;

// The code page recorded in a launcher's resources; none without a record. Throws PackError
// for a record that names no ANSI code page of Windows.
CodePage RecordedCodePage(const ResourceTree &resources);
// The code page recorded in file, a launcher or a raw table (which records none), and whether a
// name of its table is beyond ASCII, where the code page decides what it reads as.
struct RecordedNames {
    CodePage codePage;
    bool beyondAscii = false;
};
RecordedNames RecordedCodePage(const std::filesystem::path &file);

// The file tables among resources, in every language, in directory order: the launcher finds
// its table by type and ID alone, in whichever language the machine prefers.
std::vector<const Resource *> FindTableResources(const ResourceTree &resources);

#endif
