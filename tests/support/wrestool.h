// What icoutils' wrestool, a reader independent of launcher-pack, finds in an executable.
#ifndef TESTS_WRESTOOL_H
#define TESTS_WRESTOOL_H

#include <string>
#include <vector>

#include "pack_tool.h"

namespace packtest {

// Every resource as wrestool lists it, type/name/language: "3/1/1033", "'FILE'/132/1033".
std::vector<std::string> Keys(const fs::path &exe);

} // namespace packtest

#endif
