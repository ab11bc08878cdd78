// Host data given to ql_create_array and ql_write_array is taken when the
// call returns: the caller may overwrite or free it at once, while the copy
// to the device may still be queued behind earlier work. Sizes on both sides
// of the size up to which a backend may queue such a copy.
#include "api_test_util.hpp"

#include <quelor.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Elements of f32: one, a few, just under, at and just over 64 KiB, and more.
const dim_t kSizes[] = {1, 1000, 16383, 16384, 16385, 100000};

float patternAt(dim_t i, int round) { return float(i % 977) + 0.25f * float(round); }

std::vector<float> readBack(ql_array a, dim_t n) {
    std::vector<float> v(static_cast<size_t>(n));
    EXPECT_EQ(QL_SUCCESS, ql_get_data_ptr(v.data(), a));
    return v;
}

TEST(ArrayUpload, HostDataIsTakenWhenTheCallReturns) {
    for (const dim_t n : kSizes) {
        SCOPED_TRACE("elements " + std::to_string(n));
        // Work queued before the uploads, so that a copy queued after it
        // runs late.
        const dim_t big[1] = {1 << 20};
        ql_array busy = nullptr, busier = nullptr;
        ASSERT_EQ(QL_SUCCESS, ql_randu(&busy, 1, big, f32));
        ASSERT_EQ(QL_SUCCESS, ql_sin(&busier, busy));
        ASSERT_EQ(QL_SUCCESS, ql_eval(busier));

        const dim_t dims[1] = {n};
        std::vector<ql_array> made, sums;
        for (int round = 0; round < 3; ++round) {
            auto host = std::make_unique<std::vector<float>>(static_cast<size_t>(n));
            for (dim_t i = 0; i < n; ++i) (*host)[size_t(i)] = patternAt(i, round);
            ql_array a = nullptr, s = nullptr;
            ASSERT_EQ(QL_SUCCESS, ql_create_array(&a, host->data(), 1, dims, f32));
            // Overwritten and freed before anything waits for the device.
            std::fill(host->begin(), host->end(), -1.f);
            host.reset();
            ASSERT_EQ(QL_SUCCESS, ql_add(&s, a, a, false));
            ASSERT_EQ(QL_SUCCESS, ql_eval(s));
            made.push_back(a);
            sums.push_back(s);
        }
        // A write into an existing array, its bytes overwritten at once.
        std::vector<float> again(static_cast<size_t>(n));
        for (dim_t i = 0; i < n; ++i) again[size_t(i)] = patternAt(i, 7);
        ASSERT_EQ(QL_SUCCESS,
                  ql_write_array(made[0], again.data(), again.size() * sizeof(float), qlHost));
        std::fill(again.begin(), again.end(), -2.f);

        for (int round = 0; round < 3; ++round) {
            const std::vector<float> got = readBack(made[size_t(round)], n);
            const std::vector<float> sum = readBack(sums[size_t(round)], n);
            const int written = round == 0 ? 7 : round;
            for (dim_t i = 0; i < n; ++i) {
                ASSERT_EQ(patternAt(i, written), got[size_t(i)])
                    << "round " << round << " at " << i;
                ASSERT_EQ(2.f * patternAt(i, round), sum[size_t(i)])
                    << "round " << round << " at " << i;
            }
        }
        for (ql_array a : made) ql_release_array(a);
        for (ql_array s : sums) ql_release_array(s);
        ql_release_array(busy);
        ql_release_array(busier);
    }
}

}  // namespace
