// launcher-pack try: runs a launcher for real and reports what it wrote and started.
#ifndef PACK_CLI_TRY_COMMAND_H
#define PACK_CLI_TRY_COMMAND_H

#include "cli/arguments.h"

int RunTry(const Arguments &args);

#endif
