// pack --sign-command: the launcher signed by the publisher's own command before it is named
// OUT, and read back, so that OUT only ever appears packed and signed.
#ifndef PACK_TABLE_SIGNING_H
#define PACK_TABLE_SIGNING_H

#include <filesystem>
#include <string>
#include <vector>

#include "table/inputs.h"

// Runs command through the host's shell, each {} in it replaced by file quoted for that
// shell, then checks that file carries intact signatures and the table inputs make; throws
// PackError naming out, with the command's exit status and the last line of its standard
// error when it failed.
void SignLauncher(const std::string &command, const std::filesystem::path &file, const std::string &out,
                  const std::vector<InputFile> &inputs);

#endif
