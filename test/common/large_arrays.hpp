// Arrays of 2^31 elements and more, past what a 32-bit element index
// reaches, and of 2^31 - 1, whose rounded-up last group reaches past it:
// each library either gives the right result or refuses with
// QL_ERR_INVALID_SIZE before it launches anything, and never writes out of
// bounds. The checks hold at most two such arrays at a time and free them at
// once; they skip, saying why, where the machine lacks the memory.
#pragma once

#include "common/entry_util.hpp"

#include <quelor.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace qltest {

// 2^31 + 8 elements.
constexpr dim_t kPast32Bits = (dim_t(1) << 31) + 8;

// Whether the machine has `bytes` of memory available now.
inline bool memoryAvailable(size_t bytes) {
    std::FILE *f = std::fopen("/proc/meminfo", "r");
    if (!f) return false;
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof(line), f))
        if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) break;
    std::fclose(f);
    return kib * 1024 >= bytes;
}

#define QL_SKIP_WITHOUT_MEMORY(BYTES)                                                     \
    do {                                                                                  \
        if (!qltest::memoryAvailable(BYTES))                                              \
            GTEST_SKIP() << "needs " << ((BYTES) >> 30)                                   \
                         << " GiB of free memory for arrays past 2^31 elements; skipped"; \
    } while (0)

// ql_constant of n u8 ones, evaluated: every element is 1 (checked by the
// sum), or the evaluation is refused with QL_ERR_INVALID_SIZE.
inline void expectConstantOrRefusal(dim_t n) {
    SCOPED_TRACE(n);
    ql_array a = nullptr;
    ql_err err = ql_constant(&a, 1.0, 1, &n, u8);
    if (err == QL_SUCCESS) err = ql_eval(a);
    if (err == QL_SUCCESS) {
        double re = 0, im = 0;
        EXPECT_EQ(QL_SUCCESS, ql_sum_all(&re, &im, a)) << lastError();
        EXPECT_EQ(double(n), re);
    } else {
        EXPECT_EQ(QL_ERR_INVALID_SIZE, err) << lastError();
        EXPECT_FALSE(lastError().empty());
    }
    if (a) {
        EXPECT_EQ(QL_SUCCESS, ql_release_array(a));
    }
}

// 2^31 - 1 elements: the most a reduction takes; the rounded-up groups of
// its last block reach past INT_MAX.
constexpr dim_t kLargestReduction = (dim_t(1) << 31) - 1;

// The sum of n u8 elements (ones, the last one 3) along dimension 0 and over
// the whole array: right, or (only where mayRefuse) refused with
// QL_ERR_INVALID_SIZE.
inline void expectSumOfU8(dim_t n, bool mayRefuse) {
    SCOPED_TRACE(n);
    const unsigned long long want = static_cast<unsigned long long>(n) + 2;
    ql_array a = nullptr;
    {
        std::vector<unsigned char> host(static_cast<size_t>(n), 1);
        host.back() = 3;
        ASSERT_EQ(QL_SUCCESS, ql_create_array(&a, host.data(), 1, &n, u8)) << lastError();
    }
    ql_array s = nullptr;
    ql_err err = ql_sum(&s, a, 0);
    if (err == QL_SUCCESS) {
        ql_dtype type;
        ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, s));
        unsigned long long got = 0;
        if (type == u32) {
            unsigned v = 0;
            EXPECT_EQ(QL_SUCCESS, ql_get_data_ptr(&v, s));
            got = v;
        } else if (type == u64) {
            unsigned long long v = 0;
            EXPECT_EQ(QL_SUCCESS, ql_get_data_ptr(&v, s));
            got = v;
        } else {
            ADD_FAILURE() << "sum of u8 has type " << type;
        }
        EXPECT_EQ(want, got) << "sum along dimension 0";
        EXPECT_EQ(QL_SUCCESS, ql_release_array(s));
    } else {
        EXPECT_TRUE(mayRefuse) << "sum along dimension 0 refused: " << lastError();
        EXPECT_EQ(QL_ERR_INVALID_SIZE, err) << lastError();
    }
    double re = 0, im = 0;
    err = ql_sum_all(&re, &im, a);
    if (err == QL_SUCCESS) {
        EXPECT_EQ(want, static_cast<unsigned long long>(re)) << "sum of the whole array";
    } else {
        EXPECT_TRUE(mayRefuse) << "sum of the whole array refused: " << lastError();
        EXPECT_EQ(QL_ERR_INVALID_SIZE, err) << lastError();
    }
    EXPECT_EQ(QL_SUCCESS, ql_release_array(a));
}

}  // namespace qltest
