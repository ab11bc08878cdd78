// The rounding error of floating sums: lines of one large value followed by
// many ones, whose exact sum is representable, summed along each dimension
// and over the whole array in every layout the reductions walk differently
// (one line, several side by side, lines along dimensions 2 and 3 with and
// without positions below them), and the 2-norm that sums their squares.
// A sum that adds one value after the other drops every one (each is below
// half a unit in the last place of the large value); the bound is what the
// sums that add short runs and join them in halving trees keep to: four
// units in the last place of a line's sum, 32 of the ones lost.
#include "api/api_test_util.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace apitest;

namespace {

// The ones after the large value on each line.
constexpr dim_t kOnes = 10000;

struct Layout {
    std::vector<dim_t> dims;  // kOnes + 1 along dim
    int dim;
};

std::string layoutText(const Layout &l) {
    std::string t;
    for (dim_t d : l.dims) t += (t.empty() ? "" : "x") + std::to_string(d);
    return t + "_along" + std::to_string(l.dim);
}

// Position 0 of every line along dim holds big, the others 1 (scaled by
// unit, so that complex lines have both parts).
template <typename T>
std::vector<T> onesAfterBig(const Layout &l, T big, T unit) {
    std::vector<dim_t> d = l.dims;
    d.resize(4, 1);
    dim_t stride = 1;
    for (int k = 0; k < l.dim; k++) stride *= d[size_t(k)];
    std::vector<T> v(size_t(d[0] * d[1] * d[2] * d[3]), unit);
    for (size_t i = 0; i < v.size(); i++)
        if (dim_t(i) / stride % d[size_t(l.dim)] == 0) v[i] = big;
    return v;
}

double real(float v) { return v; }
double real(double v) { return v; }
double real(const CFloat &v) { return v.re; }
double imag(float) { return 0; }
double imag(double) { return 0; }
double imag(const CFloat &v) { return v.im; }

// big + kOnes is exact in T; a line's sum is allowed four units in its last
// place (ulp), the whole array's as many for each line.
template <typename T>
void checkSums(const Layout &l, T big, T unit, double ulp, const char *what) {
    const std::vector<T> data = onesAfterBig(l, big, unit);
    Handle in = hostArray(data, l.dims);
    const double bound = 4 * ulp;
    const double exactRe = real(big) + double(kOnes) * real(unit);
    const double exactIm = imag(big) + double(kOnes) * imag(unit);

    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_sum(out.out(), in, l.dim)) << lastError();
    const std::vector<T> got = readBack<T>(out);
    ASSERT_EQ(data.size() / size_t(kOnes + 1), got.size());
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_LE(std::fabs(real(got[i]) - exactRe), bound) << what << " sum, line " << i;
        EXPECT_LE(std::fabs(imag(got[i]) - exactIm), bound) << what << " sum, line " << i;
    }

    double re = 0, im = 0;
    ASSERT_EQ(QL_SUCCESS, ql_sum_all(&re, &im, in)) << lastError();
    const double lines = double(got.size());
    EXPECT_LE(std::fabs(re - lines * exactRe), lines * bound) << what << " sum_all";
    EXPECT_LE(std::fabs(im - lines * exactIm), lines * bound) << what << " sum_all";
}

class ReduceAccuracy : public ::testing::TestWithParam<Layout> {};

TEST_P(ReduceAccuracy, OnesAfterALargeValue) {
    const Layout &l = GetParam();
    checkSums<float>(l, 1e8f, 1.0f, 8, "f32");
    checkSums<CFloat>(l, CFloat{1e8f, -1e8f}, CFloat{1, -1}, 8, "c32");
    checkSums<double>(l, 0x1p55, 1.0, 8, "f64");
}

// The 2-norm of 1e4 and ones in f32: sqrt(1e8 + kOnes) - 1e4 is 0.5 to
// within 2e-6, which a sum that drops the squares of the ones misses.
TEST_P(ReduceAccuracy, NormOfOnesAfterALargeValue) {
    const Layout &l = GetParam();
    const std::vector<float> data = onesAfterBig(l, 1e4f, 1.0f);
    // The norm takes at most two dimensions: the same elements as a matrix.
    Handle in = hostArray(data, {l.dims[0], dim_t(data.size()) / l.dims[0]});
    double norm = 0;
    ASSERT_EQ(QL_SUCCESS, ql_norm(&norm, in, QL_NORM_VECTOR_2, 1, 1)) << lastError();
    const double lines = double(data.size() / size_t(kOnes + 1));
    const double exact = std::sqrt(lines * (1e8 + double(kOnes)));
    EXPECT_NEAR(exact, norm, 0.01 * std::sqrt(lines));
}

// A sum whose running value overflows, or that holds an infinity, is that
// infinity: the rounding error kept beside an infinite sum is NaN and must
// not be added to it.
TEST_P(ReduceAccuracy, OverflowAndInfinitiesStayInfinite) {
    const Layout &l = GetParam();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char *what;
        float first, rest;
        float want;
    } cases[] = {{"overflow", 3e38f, 3e38f, inf},
                 {"+inf and ones", inf, 1.0f, inf},
                 {"-inf and ones", -inf, 1.0f, -inf}};
    for (const auto &c : cases) {
        Handle in = hostArray(onesAfterBig(l, c.first, c.rest), l.dims);
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_sum(out.out(), in, l.dim)) << lastError();
        for (float v : readBack<float>(out)) EXPECT_EQ(c.want, v) << c.what;
        double re = 0, im = 0;
        ASSERT_EQ(QL_SUCCESS, ql_sum_all(&re, &im, in)) << lastError();
        EXPECT_EQ(double(c.want), re) << c.what << " sum_all";
    }
}

// The unbiased variance of the f32 lines along dim and of the whole array,
// against the exact one: within three f32 epsilons of it, as the mean and
// the squared deviations are summed in short runs joined pairwise (a
// running sum of the deviations drops those of the ones, as above).
TEST_P(ReduceAccuracy, VarianceOfOnesAfterALargeValue) {
    const Layout &l = GetParam();
    const std::vector<float> data = onesAfterBig(l, 1e8f, 1.0f);
    Handle in = hostArray(data, l.dims);
    const double n = double(kOnes + 1);
    const double mean = (1e8 + double(kOnes)) / n;
    const double exact =
        ((1e8 - mean) * (1e8 - mean) + double(kOnes) * (1 - mean) * (1 - mean)) / (n - 1);
    const double bound = 3 * 1.1920929e-7 * exact;
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), in, false, l.dim)) << lastError();
    const std::vector<float> got = readBack<float>(out);
    for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(exact, got[i], bound) << "line " << i;
    if (data.size() != size_t(kOnes + 1)) return;
    double re = 0, im = 0;
    ASSERT_EQ(QL_SUCCESS, ql_var_all(&re, &im, in, false)) << lastError();
    EXPECT_NEAR(exact, re, bound) << "var_all";
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ReduceAccuracy,
    ::testing::Values(Layout{{kOnes + 1}, 0}, Layout{{kOnes + 1, 3}, 0}, Layout{{1, kOnes + 1}, 1},
                      Layout{{5, kOnes + 1}, 1}, Layout{{3, kOnes + 1, 2}, 1},
                      Layout{{1, 1, kOnes + 1}, 2}, Layout{{2, 3, kOnes + 1}, 2},
                      Layout{{1, 1, 1, kOnes + 1}, 3}, Layout{{2, 1, 2, kOnes + 1}, 3}),
    [](const ::testing::TestParamInfo<Layout> &info) { return layoutText(info.param); });

}  // namespace
