// Where a launcher carries its file table: resource type FILE, ID 132 (src/launcher_resources.h),
// which pack writes and list, verify and extract find.
#ifndef PACK_TABLE_TABLE_RESOURCE_H
#define PACK_TABLE_TABLE_RESOURCE_H

#include <vector>

#include "pe/resource_tree.h"
#include "table/inputs.h"

// Makes the table of inputs the launcher's only one, in its language: a table left in another
// language is one the launcher could find instead.
void SetTableResource(ResourceTree &resources, const std::vector<InputFile> &inputs);

// The file tables among resources, in every language, in directory order: the launcher finds
// its table by type and ID alone, in whichever language the machine prefers.
std::vector<const Resource *> FindTableResources(const ResourceTree &resources);

#endif
