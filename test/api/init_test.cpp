// Runs against each backend library.
#include <quelor.h>

#include <gtest/gtest.h>

TEST(Init, Succeeds) { EXPECT_EQ(QL_SUCCESS, ql_init()); }
