// Text reports as lines: the one place where the lines of list, verify and pack's findings
// are made safe to print, and the findings as lines.
#ifndef PACK_REPORT_LINES_H
#define PACK_REPORT_LINES_H

#include <string>
#include <string_view>
#include <vector>

#include "preflight/preflight.h"

// Each line after prefix, with its outside text quoted (quoting a quoted text changes
// nothing), and ended.
std::string TextLines(const std::vector<std::string> &lines, std::string_view prefix = {});

// "error: ...", "warning: ..." and "note: ...", then each remedy once as "note: ...".
std::vector<std::string> FindingLines(const std::vector<Finding> &findings);

#endif
