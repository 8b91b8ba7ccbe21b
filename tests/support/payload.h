// For tests of what launcher-pack reports: a scratch directory with a payload in dist/ (the
// demo setup.exe and données.txt), and the launchers and tables made of it there.
#ifndef TESTS_PAYLOAD_H
#define TESTS_PAYLOAD_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack_tool.h"

namespace packtest {

extern const char kFrench[]; // données.txt, in UTF-8

class PayloadTest : public testing::Test {
protected:
    void SetUp() override;
    // DIR/name, made by launcher-pack COMMAND -o DIR/name with args, which must succeed.
    fs::path Make(const std::string &name, std::vector<std::string> args, const std::string &command = "pack");

    ScratchDir dir_;
    fs::path dist_ = dir_ / "dist";
};

} // namespace packtest

#endif
