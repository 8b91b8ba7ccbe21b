// Text reports as lines: the one place where the lines of list, verify and pack's findings
// are made safe to print, and the findings as lines.
#ifndef PACK_REPORT_LINES_H
#define PACK_REPORT_LINES_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "preflight/preflight.h"

// Each line after prefix, with its outside text quoted (quoting a quoted text changes
// nothing), and ended.
std::string TextLines(const std::vector<std::string> &lines, std::string_view prefix = {});

// A message of one or more lines (a refusal names each finding it refuses on a line of its
// own), each after prefix and quoted.
std::string MessageLines(std::string_view message, std::string_view prefix);

// The findings as a person reads them, each line after prefix: "warning[elevation]: ...", an
// accepted one "warning[machine] (accepted): ...", and after the first finding that names a
// remedy, that remedy on an indented line of its own. With width, a terminal's, each line is
// wrapped at it, its later lines indented; without, each stays one line, for a pipe or a file.
std::string FindingText(const std::vector<Finding> &findings, std::string_view prefix = {},
                        std::optional<size_t> width = std::nullopt);

#endif
