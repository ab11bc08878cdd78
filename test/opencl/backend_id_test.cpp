/*
 * Checks that common::backendId() reports QL_BACKEND_OPENCL in this test program.
 */
#include <core/ArrayInfo.hpp>

#include <gtest/gtest.h>

TEST(OpenCLBackend, Identity) { EXPECT_EQ(QL_BACKEND_OPENCL, common::backendId()); }
