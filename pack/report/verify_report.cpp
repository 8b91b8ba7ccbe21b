#include "report/verify_report.h"

#include "report/names.h"

std::string DifferenceLine(const TableDifference &difference, CodePage codePage)
{
    using Kind = TableDifference::Kind;
    std::string name = PrintableName(difference.name, codePage);
    switch (difference.kind) {
    case Kind::kMissing: return "missing " + name;
    case Kind::kExtra: return "extra " + name;
    case Kind::kOrder:
        return "order: " + name + " is entry " + std::to_string(difference.tableIndex) +
               ", the inputs make it entry " + std::to_string(difference.inputIndex);
    case Kind::kSize:
        return "differs " + name + ": " + std::to_string(difference.tableSize) + " \u2192 " +
               std::to_string(difference.inputSize) + " bytes";
    case Kind::kBytes: return "differs " + name + ": same size, other bytes";
    }
    return name;
}

std::string SameLine(const std::string &file, size_t count)
{
    return Quoted(file) + " holds exactly the " + std::to_string(count) + (count == 1 ? " file" : " files") +
           " of the inputs";
}
