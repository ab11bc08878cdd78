// Random arrays through the function interface: reproducible from a seed,
// values in the documented range of every type, standard normal moments.
#include "api/api_test_util.hpp"

#include <ql/data.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

using namespace apitest;

namespace {

// Draws uniform and normal arrays through the function interface, reads them back and checks
// repeatability, value ranges and moments. The tests get their data from draw, which also checks
// the status and extents, and parts turns any host type into plain doubles for the statistics.
// Generator state carries over from one draw to the next, so each test sets a seed before its
// first draw, and the order of the draws after it matters.
template <typename T>
std::vector<T> draw(bool normal, std::vector<dim_t> dims) {
    Handle h;
    const ql_err err =
        normal ? ql_randn(h.out(), static_cast<unsigned>(dims.size()), dims.data(), dtypeOf<T>())
               : ql_randu(h.out(), static_cast<unsigned>(dims.size()), dims.data(), dtypeOf<T>());
    // EXPECT, not ASSERT: a fatal assertion needs a void function, and this one returns the
    // values.
    EXPECT_EQ(QL_SUCCESS, err) << lastError();
    std::vector<dim_t> got = dimsOf(h);
    // dimsOf reports four extents, so {1000} comes back as {1000, 1, 1, 1} and is cut to the
    // requested count.
    got.resize(dims.size());
    EXPECT_EQ(dims, got);
    return readBack<T>(h);
}

// The real and imaginary parts of real and complex values, in order.
template <typename T>
std::vector<double> parts(const std::vector<T> &v) {
    std::vector<double> out;
    for (const T &x : v) {
        if constexpr (std::is_same_v<T, CFloat> || std::is_same_v<T, CDouble>) {
            out.push_back(x.re);
            out.push_back(x.im);
        } else if constexpr (std::is_same_v<T, Bool8>) {
            // The stored byte, not its truth value, so a byte other than 0 or 1 shows up in the
            // set of distinct values.
            out.push_back(x.v);
        } else {
            out.push_back(static_cast<double>(x));
        }
    }
    return out;
}

}  // namespace

TEST(Random, TheSameSeedGivesTheSameArrays) {
    ASSERT_EQ(QL_SUCCESS, ql_set_seed(42));
    unsigned long long seed = 0;
    ASSERT_EQ(QL_SUCCESS, ql_get_seed(&seed));
    EXPECT_EQ(42u, seed);
    const auto u1 = draw<float>(false, {1000});
    const auto n1 = draw<CDouble>(true, {20000});
    const auto u2 = draw<float>(false, {1000});
    EXPECT_NE(u1, u2);  // the generator moves on
    ASSERT_EQ(QL_SUCCESS, ql_set_seed(7));
    const auto other = draw<float>(false, {1000});
    EXPECT_NE(u1, other);
    ASSERT_EQ(QL_SUCCESS, ql_set_seed(42));
    // The replay keeps the first order, uniform before normal, because each draw advances the
    // generator and n1 depends on what preceded it.
    EXPECT_EQ(u1, draw<float>(false, {1000}));
    EXPECT_EQ(n1, draw<CDouble>(true, {20000}));
    ASSERT_EQ(QL_SUCCESS, ql_get_seed(&seed));
    EXPECT_EQ(42u, seed);  // drawing leaves the seed alone
}

template <typename T>
class RandomRange : public ::testing::Test {};
TYPED_TEST_SUITE(RandomRange, AllHostTypes);

TYPED_TEST(RandomRange, UniformValuesLieInTheRangeOfTheType) {
    using T = TypeParam;
    ASSERT_EQ(QL_SUCCESS, ql_set_seed(3));
    // Not a multiple of any launch width: every element is written.
    const std::vector<double> v = parts(draw<T>(false, {97, 103}));
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const std::set<double> distinct(v.begin(), v.end());
    if constexpr (std::is_same_v<T, Bool8>) {
        EXPECT_EQ((std::set<double>{0, 1}), distinct);
        const double ones = std::count(v.begin(), v.end(), 1.0);
        EXPECT_NEAR(0.5, ones / v.size(), 0.05);
    } else if constexpr (std::is_floating_point_v<T> || std::is_same_v<T, CFloat> ||
                         std::is_same_v<T, CDouble>) {
        EXPECT_GE(*lo, 0.0);
        EXPECT_LE(*hi, 1.0);
        EXPECT_NEAR(0.5, std::accumulate(v.begin(), v.end(), 0.0) / v.size(), 0.02);
        // Some repeats are allowed: 9991 reals need more than 8991 distinct values.
        EXPECT_GT(distinct.size(), v.size() * 9 / 10);
    } else if constexpr (sizeof(T) == 8) {
        EXPECT_GE(*lo, 0.0);  // one 32-bit word, widened
        EXPECT_LE(*hi, 4294967295.0);
        EXPECT_GT(*hi, 4294967295.0 * 0.99);
    } else {
        // Every bit of the type is random: both ends of its range are near.
        const double span = static_cast<double>(std::numeric_limits<T>::max()) -
                            static_cast<double>(std::numeric_limits<T>::lowest());
        // For an unsigned 8-bit type the span is 255, so the minimum must be at most 2 and the
        // maximum at least 253.
        EXPECT_LT(*lo, static_cast<double>(std::numeric_limits<T>::lowest()) + span * 0.01);
        EXPECT_GT(*hi, static_cast<double>(std::numeric_limits<T>::max()) - span * 0.01);
    }
}

TEST(Random, NormalValuesHaveZeroMeanAndUnitVariance) {
    ASSERT_EQ(QL_SUCCESS, ql_set_seed(11));
    const auto check = [](const std::vector<double> &v, const char *what) {
        double sum = 0, squares = 0;
        for (double x : v) {
            // A failure here leaves only the lambda, so the checks of the other types still run.
            ASSERT_TRUE(std::isfinite(x)) << what;
            sum += x;
        }
        const double mean = sum / v.size();
        for (double x : v) squares += (x - mean) * (x - mean);
        // With a million values the mean's standard error is about 0.001, a tenth of the
        // tolerance.
        EXPECT_NEAR(0.0, mean, 0.01) << what;
        EXPECT_NEAR(1.0, squares / v.size(), 0.01) << what;
    };
    check(parts(draw<float>(true, {1000, 1000})), "f32");
    check(parts(draw<double>(true, {1000000})), "f64");
    // 500000 complex values give a million parts; unit variance is expected of each part, not of
    // the magnitude.
    check(parts(draw<CFloat>(true, {500000})), "c32");
}
