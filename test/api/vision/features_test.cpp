// Feature lists of both libraries: made, shared, read and released, and the
// errors of null lists and places.
#include "../api_test_util.hpp"

#include <ql/vision.h>

#include <vector>

namespace {

using namespace apitest;

using Getter = ql_err (*)(ql_array *, const ql_features);
const Getter kGetters[5] = {ql_get_features_xpos, ql_get_features_ypos, ql_get_features_score,
                            ql_get_features_orientation, ql_get_features_size};

std::vector<ql_array> arraysOf(ql_features feat) {
    std::vector<ql_array> out;
    for (Getter get : kGetters) {
        ql_array a = reinterpret_cast<ql_array>(1);
        EXPECT_EQ(QL_SUCCESS, get(&a, feat)) << lastError();
        out.push_back(a);
    }
    return out;
}

dim_t countOf(ql_features feat) {
    dim_t n = 12345;
    EXPECT_EQ(QL_SUCCESS, ql_get_features_num(&n, feat)) << lastError();
    return n;
}

}  // namespace

TEST(Features, CreatedListsHoldFiveDistinctArraysOrNone) {
    for (dim_t num : {dim_t(5), dim_t(1), dim_t(0), dim_t(-3)}) {
        SCOPED_TRACE(num);
        ql_features feat = nullptr;
        ASSERT_EQ(QL_SUCCESS, ql_create_features(&feat, num)) << lastError();
        EXPECT_EQ(num, countOf(feat));
        const std::vector<ql_array> arrays = arraysOf(feat);
        // The getters lend the same handles every time.
        EXPECT_EQ(arrays, arraysOf(feat));
        for (size_t i = 0; i < arrays.size(); i++) {
            if (num <= 0) {
                EXPECT_EQ(nullptr, arrays[i]);
                continue;
            }
            ASSERT_NE(nullptr, arrays[i]);
            for (size_t j = 0; j < i; j++) EXPECT_NE(arrays[j], arrays[i]);
            EXPECT_EQ((std::vector<dim_t>{num, 1, 1, 1}), dimsOf(arrays[i]));
            ql_dtype type = u8;
            EXPECT_EQ(QL_SUCCESS, ql_get_type(&type, arrays[i]));
            EXPECT_EQ(f32, type);
        }
        ql_features copy = nullptr;
        ASSERT_EQ(QL_SUCCESS, ql_retain_features(&copy, feat)) << lastError();
        EXPECT_EQ(num, countOf(copy));
        EXPECT_EQ(QL_SUCCESS, ql_release_features(feat)) << lastError();
        EXPECT_EQ(QL_SUCCESS, ql_release_features(copy)) << lastError();
    }
}

// A shared list has handles of its own over the same data: each list is
// released independently and the other's arrays keep their values.
TEST(Features, RetainedListsShareDataAndReleaseIndependently) {
    ql_features feat = nullptr, copy = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_create_features(&feat, 3)) << lastError();
    const std::vector<float> xs = {1.5f, -2.0f, 7.0f};
    ql_array x = arraysOf(feat)[0];
    ASSERT_EQ(QL_SUCCESS, ql_write_array(x, xs.data(), xs.size() * sizeof(float), qlHost))
        << lastError();
    ASSERT_EQ(QL_SUCCESS, ql_retain_features(&copy, feat)) << lastError();
    const std::vector<ql_array> mine = arraysOf(feat), theirs = arraysOf(copy);
    for (size_t i = 0; i < mine.size(); i++) {
        EXPECT_NE(mine[i], theirs[i]);
        EXPECT_EQ(2, refCount(theirs[i]));
    }
    ASSERT_EQ(QL_SUCCESS, ql_release_features(feat)) << lastError();
    EXPECT_EQ(1, refCount(theirs[0]));
    EXPECT_EQ(xs, readBack<float>(theirs[0]));
    // A borrowed handle retained by the caller outlives its list.
    Handle kept;
    ASSERT_EQ(QL_SUCCESS, ql_retain_array(kept.out(), theirs[0])) << lastError();
    ASSERT_EQ(QL_SUCCESS, ql_release_features(copy)) << lastError();
    EXPECT_EQ(xs, readBack<float>(kept));
}

TEST(Features, NullListsAndPlacesAreRefused) {
    ql_features feat = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_create_features(&feat, 2)) << lastError();
    ql_array a = nullptr;
    dim_t n = 0;
    ql_features out = nullptr;
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_create_features(nullptr, 2));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_retain_features(nullptr, feat));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_retain_features(&out, nullptr));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_release_features(nullptr));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_get_features_num(nullptr, feat));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_get_features_num(&n, nullptr));
    for (Getter get : kGetters) {
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, get(nullptr, feat));
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, get(&a, nullptr));
    }
    EXPECT_EQ(nullptr, a);
    EXPECT_EQ(QL_SUCCESS, ql_release_features(feat));
}

// A list too large for the device is refused with the allocation's code,
// out is not written and no array is left behind.
TEST(Features, AFailedCreationLeavesNothing) {
    // The bytes in use: a failed allocation may free the cached ones.
    size_t inUse = 0, after = 0;
    ASSERT_EQ(QL_SUCCESS, ql_device_mem_info(nullptr, nullptr, &inUse, nullptr));
    ql_features feat = nullptr;
    EXPECT_EQ(QL_ERR_OUT_OF_MEMORY, ql_create_features(&feat, dim_t(1) << 40));
    EXPECT_EQ(nullptr, feat);
    ASSERT_EQ(QL_SUCCESS, ql_device_mem_info(nullptr, nullptr, &after, nullptr));
    EXPECT_EQ(inUse, after);
}
