/*
 * Checks that the success code gives exactly the text "Success".
 */
#include <ql/exception.h>

#include <gtest/gtest.h>

TEST(ErrorCodes, SuccessText) { EXPECT_STREQ("Success", ql_err_to_string(QL_SUCCESS)); }
