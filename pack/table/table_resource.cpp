/*
 * Ties the table's bytes to their place in a launcher: storing and searching use the same type and
 * ID, so what one writes the other finds.
 */
#include "table/table_resource.h"

#include "file_table.h"
#include "table/table_writer.h"

void SetTableResource(ResourceTree &resources, const std::vector<InputFile> &inputs)
{
    resources.Replace({ResourceId::Name(FILE_TABLE_TYPE), ResourceId::Number(FILE_TABLE_ID),
                       ResourceId::Number(LAUNCHER_LANGUAGE), 0, TableContents(inputs)});
}

std::vector<const Resource *> FindTableResources(const ResourceTree &resources)
{
    return resources.FindAllLanguages(ResourceId::Name(FILE_TABLE_TYPE), ResourceId::Number(FILE_TABLE_ID));
}
