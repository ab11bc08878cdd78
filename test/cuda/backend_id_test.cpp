/*
 * Checks that the backend this test is built with reports itself as CUDA.
 */
#include <core/ArrayInfo.hpp>

#include <gtest/gtest.h>

TEST(CudaBackend, Identity) { EXPECT_EQ(QL_BACKEND_CUDA, common::backendId()); }
