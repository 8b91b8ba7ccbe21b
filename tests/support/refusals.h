// Refusals of launcher-pack in tables: each run must fail with its status and its message,
// and leave no output.
#ifndef TESTS_REFUSALS_H
#define TESTS_REFUSALS_H

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "pack_tool.h"

namespace packtest {

// Runs launcher-pack with args and expects it to fail with status, its message matching, in
// one line (a usage error adds the usage), and nothing in out.
void ExpectRefused(const std::vector<std::string> &args, int status,
                   const testing::Matcher<const std::string &> &message, const fs::path &out);

struct Refusal {
    const char *what;
    std::vector<std::string> args; // "@name" is a file of the scratch directory
    std::string message;           // "@name" likewise
    int status = 1;
};

// Runs each refusal through ExpectRefused: command, then -o dir/out/launcher.exe unless the
// refusal gives -o or is a usage error (status 2, which gives all its arguments), then its
// arguments, then after. dir/out is made here.
void ExpectRefusals(const ScratchDir &dir, const std::vector<Refusal> &refusals,
                    const std::vector<std::string> &command, const std::vector<std::string> &after = {});

} // namespace packtest

#endif
