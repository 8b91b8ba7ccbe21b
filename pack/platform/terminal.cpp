/*
 * Finds a terminal's width from its window, or else from COLUMNS; a stream that is no terminal has
 * none.
 */
#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace platform {

std::optional<size_t> TerminalColumns(StandardStream stream)
{
    if (!IsTerminal(stream))
        return std::nullopt;
    if (auto columns = WindowColumns(stream))
        return columns;
    const char *variable = std::getenv("COLUMNS");
    std::string text = variable ? variable : "";
    // Four digits at most: 0080 gives 80, 10000 gives none.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    size_t columns = std::stoul(text);
    return columns ? std::optional(columns) : std::nullopt;
}

} // namespace platform
