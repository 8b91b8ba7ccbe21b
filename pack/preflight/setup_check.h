// The check of a launcher's setup program as pack, verify and list make it: from the inputs
// of a table, or from a table read back.
#ifndef PACK_PREFLIGHT_SETUP_CHECK_H
#define PACK_PREFLIGHT_SETUP_CHECK_H

#include <string>
#include <vector>

#include "preflight/preflight.h"
#include "table/inputs.h"
#include "table/table_reader.h"

// Which findings refuse the setup program: those of one the launcher could never start, or
// (pack --strict) warnings as well.
enum class Refusing {
    kUnstartable,
    kWarningsToo,
};

// The findings for the setup program of inputs (CheckInputs made sure there is one), packed
// into launcher; those accepts names are marked (AcceptFindings). Throws PackError with a line
// for each finding that policy refuses, an accepted warning aside, a warning ending with the
// --accept that takes it.
std::vector<Finding> CheckPackedSetup(const std::vector<InputFile> &inputs, const LauncherFacts &launcher,
                                      CodePage codePage, Refusing policy, const std::vector<std::string> &accepts = {});

// The findings for the setup program of a table read back, packed into launcher (whose name is
// the listed file's), with a refusal (FindingCode::kNoSetup) when it has none.
std::vector<Finding> CheckListedSetup(const PackedFile &table, const LauncherFacts &launcher, CodePage codePage,
                                      const std::vector<std::string> &accepts = {});

#endif
