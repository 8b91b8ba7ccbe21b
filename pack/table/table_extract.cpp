#include "table/table_extract.h"

#include <system_error>

#include "base/error.h"
#include "files/output_file.h"
#include "pe/authenticode.h"
#include "platform/platform.h"
#include "table/names.h"
#include "table/table_reader.h"

namespace fs = std::filesystem;

void ExtractTable(const fs::path &file, const fs::path &dir, CodePage codePage)
{
    PackedFile table(file);
    // Such data is what Windows refuses and no signature can cover: it is no launcher's own.
    if (table.Resources())
        if (auto fault = SectionInCertificateTable(PeImage(file)))
            throw FileError(file, *fault + "; nothing extracted");
    for (size_t i = 0; i < table.Entries().size(); i++) {
        const char *name = table.Entries()[i].name;
        if (auto problem = NameProblem(name, codePage))
            throw FileError(file, "entry " + std::to_string(i + 1) + " (" + PrintableName(name, codePage) +
                                      "): " + *problem + "; nothing extracted");
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        throw FileError(dir, "cannot create: " + platform::ErrorText(ec, dir));
    // In table order, each replacing any file of its name, as the launcher writes them.
    // Copied from the file rather than the mapping, so that one shrinking meanwhile is an error.
    for (const auto &entry : table.Entries()) {
        OutputFile out(dir / fs::u8path(*NameText(entry.name, codePage)));
        FileRange range = table.EntryRange(entry);
        out.CopyRange(range.path, range.offset, range.size);
        out.Commit();
    }
}
