/*
 * Turns wrestool's listing into type/name/language keys by cutting off the option labels: 7
 * characters for --type= and --name=, 11 for --language=.
 */
#include "wrestool.h"

#include <gtest/gtest.h>

#include <sstream>

namespace packtest {

std::vector<std::string> Keys(const fs::path &exe)
{
    RunResult run = RunProgram({"wrestool", "-l", exe.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> keys;
    std::istringstream lines(run.out);
    for (std::string type, name, language, rest; lines >> type >> name >> language && std::getline(lines, rest);)
        keys.push_back(type.substr(7) + "/" + name.substr(7) + "/" + language.substr(11));
    return keys;
}

} // namespace packtest
