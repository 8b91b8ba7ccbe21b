// The bash completion of launcher-pack, printed by the tool itself (--bash-completion) from
// its table of commands and options, its code pages and version-info keys, so the script never
// falls behind them.
#ifndef PACK_CLI_COMPLETION_H
#define PACK_CLI_COMPLETION_H

#include <ostream>

// The script for bash; it completes file names where nothing else fits.
void PrintBashCompletion(std::ostream &out);

#endif
