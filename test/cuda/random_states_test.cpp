// The CUDA generator states: the toolkit's cuRAND device interface on the
// host, the states' seeding (one subsequence per state), an unchanged seed
// that continues the streams, and one seed per device.
#include "../api/api_test_util.hpp"
#include "device_fixture.hpp"

#include <kernel/array/curand.hpp>

#include <ql/data.h>

using namespace apitest;

TEST(CurandOnTheHost, DrawsTheToolkitsSequence) {
    curandStateXORWOW s;
    curand_init(1234, 5, 0, &s);
    EXPECT_NEAR(0.868979, curand_uniform(&s), 1e-6);
    EXPECT_EQ(2152834071u, curand(&s));
}

namespace {

std::vector<unsigned> uniformWords(dim_t n) {
    Handle h;
    EXPECT_EQ(QL_SUCCESS, ql_randu(h.out(), 1, &n, u32)) << lastError();
    return readBack<unsigned>(h);
}

// The first n words of states seeded with seed, state i making element i
// (n is at most the 16384 states).
std::vector<unsigned> firstWords(unsigned long long seed, unsigned n) {
    std::vector<unsigned> out(n);
    for (unsigned i = 0; i < n; i++) {
        curandStateXORWOW s;
        curand_init(seed, i, 0, &s);
        out[i] = curand(&s);
    }
    return out;
}

}  // namespace

TEST(RandomStates, EachStateStartsItsOwnSubsequence) {
    ASSERT_EQ(QL_SUCCESS, ql_set_seed(1234));
    EXPECT_EQ(firstWords(1234, 300), uniformWords(300));
}

TEST(RandomStates, AnUnchangedSeedContinuesTheStreams) {
    ASSERT_EQ(QL_SUCCESS, ql_set_seed(5));
    const auto first = uniformWords(300);
    ASSERT_EQ(QL_SUCCESS, ql_set_seed(5));
    const auto second = uniformWords(300);
    EXPECT_NE(first, second);
    ASSERT_EQ(QL_SUCCESS, ql_set_seed(6));
    EXPECT_EQ(firstWords(6, 300), uniformWords(300));
    ASSERT_EQ(QL_SUCCESS, ql_set_seed(5));
    EXPECT_EQ(first, uniformWords(300));
}

class RandomDevices : public devtest::TwoDeviceMachine {};

TEST_F(RandomDevices, EachDeviceKeepsItsOwnSeedAndStates) {
    unsigned long long seed = 99;
    ASSERT_EQ(QL_SUCCESS, ql_get_seed(&seed));
    EXPECT_EQ(0u, seed);
    ASSERT_EQ(QL_SUCCESS, ql_set_seed(77));
    const auto onFirst = uniformWords(500);
    ASSERT_EQ(QL_SUCCESS, ql_set_device(1));
    ASSERT_EQ(QL_SUCCESS, ql_get_seed(&seed));
    EXPECT_EQ(0u, seed);
    EXPECT_EQ(firstWords(0, 500), uniformWords(500));
    ASSERT_EQ(QL_SUCCESS, ql_set_seed(77));
    EXPECT_EQ(onFirst, uniformWords(500));
    ASSERT_EQ(QL_SUCCESS, ql_set_device(0));
    ASSERT_EQ(QL_SUCCESS, ql_get_seed(&seed));
    EXPECT_EQ(77u, seed);
}
