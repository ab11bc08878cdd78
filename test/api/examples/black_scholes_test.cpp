// The pricer example's Black-Scholes pricing, against the formula in double
// precision on the host.
#include "../cpp_test_util.hpp"

#include <financial/black_scholes.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using cpptest::values;

namespace {

// Uses the identity that the normal CDF at x is erfc(-x / sqrt 2) / 2. Taking erfc, not 1 + erf,
// keeps small lower-tail values from cancelling to zero.
double cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

struct Prices {
    double call, put;
};

// Divides by v * sqrt(t), so v and t must be positive, and s / x must be too for the logarithm.
// The put has its own formula and is not derived from the call.
Prices blackScholes(double s, double x, double r, double v, double t) {
    const double d1 = (std::log(s / x) + (r + v * v / 2) * t) / (v * std::sqrt(t));
    const double d2 = d1 - v * std::sqrt(t);
    const double discounted = x * std::exp(-r * t);
    return {s * cdf(d1) - discounted * cdf(d2), discounted * cdf(-d2) - s * cdf(-d1)};
}

TEST(ExamplePricer, TableHoldsTheDescribedOptions) {
    const pricer::OptionTable t = pricer::optionTable();
    ASSERT_EQ(4000u, t.rows());
    // The last i, 2999, compares with row 3999, so all four blocks of 1000 rows share S, X and T.
    // R and V are not compared.
    for (size_t i = 0; i < 3000; ++i) {
        ASSERT_EQ(t.S[i], t.S[i + 1000]) << i;
        ASSERT_EQ(t.X[i], t.X[i + 1000]) << i;
        ASSERT_EQ(t.T[i], t.T[i + 1000]) << i;
    }
    // Row 2, rows 977-979 as 973-975, rows 980-999 as 21-40.
    EXPECT_EQ(100.0f, t.S[2]);
    EXPECT_EQ(0.15f, t.V[2]);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(t.V[973 + i], t.V[977 + i]);
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(t.X[21 + i], t.X[980 + i]);
    // Dereferences both iterators, so v must not be empty.
    const auto range = [](const std::vector<float> &v) {
        return std::make_pair(*std::min_element(v.begin(), v.end()),
                              *std::max_element(v.begin(), v.end()));
    };
    EXPECT_EQ(std::make_pair(5.0f, 100.0f), range(t.S));
    EXPECT_EQ(std::make_pair(5.0f, 110.0f), range(t.X));
    EXPECT_EQ(std::make_pair(0.0275f, 0.1f), range(t.R));
    EXPECT_EQ(std::make_pair(0.05f, 0.65f), range(t.V));
    EXPECT_EQ(std::make_pair(0.05f, 1.0f), range(t.T));
}

TEST(ExamplePricer, PricesMatchTheFormula) {
    const pricer::OptionTable t = pricer::optionTable();
    const dim_t n = 1000;
    const ql::array S(n, 1, t.S.data()), X(n, 1, t.X.data()), R(n, 1, t.R.data()),
        V(n, 1, t.V.data()), T(n, 1, t.T.data());
    ql::array C, P;
    pricer::price_options(C, P, S, X, R, V, T);
    const std::vector<float> call = values<float>(C), put = values<float>(P);
    ASSERT_EQ(size_t(n), call.size());
    for (dim_t i = 0; i < n; ++i) {
        // The table's floats widen to double without change, so both sides price the same inputs.
        // The tolerance is 2.01e-4 for a stock price of 100 and 1.1e-5 for 5.
        const Prices want = blackScholes(t.S[i], t.X[i], t.R[i], t.V[i], t.T[i]);
        // Single precision through log, exp and erf: a few units in the last
        // place of the stock price.
        const double tolerance = 2e-6 * t.S[i] + 1e-6;
        EXPECT_NEAR(want.call, call[i], tolerance) << "row " << i;
        EXPECT_NEAR(want.put, put[i], tolerance) << "row " << i;
    }
    // The option of row 2, and put-call parity.
    EXPECT_NEAR(8.59, call[2], 0.01);
    EXPECT_NEAR(3.71, put[2], 0.01);
    // Volatility cancels out of call minus put, leaving S - X * exp(-R * T), here about 8.59 -
    // 3.71 = 4.88.
    EXPECT_NEAR(t.S[2] - t.X[2] * std::exp(-t.R[2] * t.T[2]), call[2] - put[2], 1e-4);
}

TEST(ExamplePricer, NormalCdf) {
    // At -40 the true value is far below the smallest float and at 40 it rounds to one, so both
    // ends are compared exactly.
    const std::vector<float> x = {0, -40, 40, -1, 1};
    const std::vector<float> got = values<float>(pricer::normal_cdf(ql::array(5, x.data())));
    EXPECT_EQ(0.5f, got[0]);
    EXPECT_EQ(0.0f, got[1]);
    EXPECT_EQ(1.0f, got[2]);
    EXPECT_NEAR(cdf(-1), got[3], 1e-6);
    EXPECT_NEAR(cdf(1), got[4], 1e-6);
}

}  // namespace
