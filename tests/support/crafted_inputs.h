// Crafted inputs: files whose fields claim far more than the files hold, made by small
// generators, and the runs of launcher-pack that read them with how each must end. The tests
// run them under an address-space limit; bench/ measures them.
#ifndef TESTS_CRAFTED_INPUTS_H
#define TESTS_CRAFTED_INPUTS_H

#include <filesystem>
#include <string>
#include <vector>

namespace crafted {

struct Case {
    std::string what;
    std::vector<std::string> args; // of launcher-pack
    int status;
    std::string message; // in what the run printed, out or err
};

// Writes the inputs into dir and gives the cases, in the order they must run: a list of a
// launcher follows the pack that makes it. stub and setup are the build's.
std::vector<Case> Cases(const std::filesystem::path &dir, const std::filesystem::path &stub,
                        const std::filesystem::path &setup);

// The case of DLLs of the payload whose import tables name more DLLs together than the
// preflight reads.
constexpr char kNameBudgetCase[] = "4 DLLs of the payload naming 85,193 DLLs of different names each";

// A PE32 i386 program that imports function of KERNEL32.dll and delay-loads VERSION.dll.
std::string DelayLoadProgram(const std::string &function);

} // namespace crafted

#endif
