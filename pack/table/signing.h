// pack --sign-command: the launcher signed by the publisher's own command before it is named
// OUT, and read back, so that OUT only ever appears packed and signed.
#ifndef PACK_TABLE_SIGNING_H
#define PACK_TABLE_SIGNING_H

#include <filesystem>
#include <string>

#include "files/written_bytes.h"

// Refuses, naming it, an OUT whose signing the host's shell could not be told: one in a folder
// whose name it cannot quote. Before any work, as packing takes long.
void CheckCanSign(const std::filesystem::path &out);

// Runs command through the host's shell, each {} in it replaced by file quoted for that shell,
// then checks that file carries intact signatures and, but for them, every byte written says
// it holds; throws PackError naming out and what is wrong: the command's exit status and the
// last line of its standard error when it failed, or the first byte it changed.
void SignLauncher(const std::string &command, const std::filesystem::path &file, const WrittenBytes &written,
                  const std::string &out);

#endif
