#include "table/table_resource.h"

#include <algorithm>
#include <string>

#include "base/code_pages.h"
#include "base/error.h"
#include "base/printable.h"
#include "file_table.h"
#include "table/table_reader.h"
#include "table/table_writer.h"

const char kCodePageRecordType[] = "CODEPAGE";

namespace {

// A record holds at most five digits: every code page number is below 65536.
constexpr uint64_t kLongestCodePageRecord = 5;

} // namespace

void SetTableResource(ResourceTree &resources, const std::vector<InputFile> &inputs, CodePage codePage)
{
    resources.Replace({ResourceId::Name(FILE_TABLE_TYPE), ResourceId::Number(FILE_TABLE_ID),
                       ResourceId::Number(LAUNCHER_LANGUAGE), 0, TableContents(inputs)});
    ResourceId type = ResourceId::Name(kCodePageRecordType), name = ResourceId::Number(kCodePageRecordId);
    if (!codePage) {
        resources.Remove(type, name);
        return;
    }
    std::string digits = std::to_string(*codePage);
    resources.Replace({type, name, ResourceId::Number(LAUNCHER_LANGUAGE), 0,
                       {{std::vector<unsigned char>(digits.begin(), digits.end())}}});
}

CodePage RecordedCodePage(const ResourceTree &resources)
{
    const Resource *record =
        resources.FindAnyLanguage(ResourceId::Name(kCodePageRecordType), ResourceId::Number(kCodePageRecordId));
    if (!record)
        return std::nullopt;
    std::vector<unsigned char> bytes = record->data.Read(kLongestCodePageRecord + 1);
    std::string digits(bytes.begin(), bytes.end());
    bool isNumber = !digits.empty() && digits.size() <= kLongestCodePageRecord &&
                    digits.find_first_not_of("0123456789") == std::string::npos;
    if (!isNumber || !FindCodePage(static_cast<unsigned>(std::stoul(digits))))
        throw PackError(ImageOf(*record) + ": its record of the code page its names were packed for (resource " +
                        std::string(kCodePageRecordType) + " " + std::to_string(kCodePageRecordId) + ") holds " +
                        Quoted(digits) + ", no Windows ANSI code page; give --codepage");
    return static_cast<unsigned>(std::stoul(digits));
}

RecordedNames RecordedCodePage(const std::filesystem::path &file)
{
    PackedFile table(file);
    if (!table.Resources())
        return {};
    const auto &entries = table.Entries();
    bool beyondAscii = std::any_of(entries.begin(), entries.end(), [](const FileEntry &entry) {
        return std::any_of(entry.name, entry.name + entry.nameLength, [](char c) { return (c & 0x80) != 0; });
    });
    return {RecordedCodePage(*table.Resources()), beyondAscii};
}

std::vector<const Resource *> FindTableResources(const ResourceTree &resources)
{
    return resources.FindAllLanguages(ResourceId::Name(FILE_TABLE_TYPE), ResourceId::Number(FILE_TABLE_ID));
}
