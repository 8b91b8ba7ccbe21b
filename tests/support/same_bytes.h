// Compares blobs (images, tables, extracted files) without printing megabytes: a mismatch
// writes both to files, names them, and gives the sizes and the first offset that differs.
#ifndef TESTS_SAME_BYTES_H
#define TESTS_SAME_BYTES_H

#include <gtest/gtest.h>

#include <string>

namespace packtest {

testing::AssertionResult SameBytes(const char *aExpression, const char *bExpression, const std::string &a,
                                   const std::string &b);

} // namespace packtest

#define EXPECT_SAME_BYTES(a, b) EXPECT_PRED_FORMAT2(packtest::SameBytes, a, b)

#endif
