// The compensated sums of the CPU forms (run here whichever forms the
// process chose), which take four values of a line in one step: lines of
// ones in which a large value and its negation fall into one such group, at
// every two of its four places, along each dimension, over the whole array
// (small arrays finished on the host, larger ones by the line programs) and
// through a strided view. Every one must be kept: a group added before its
// rounding error is taken loses the ones beside a cancelling pair.
#include "api/api_test_util.hpp"

#include <platform.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace apitest;

namespace {

double real(float v) { return v; }
double real(double v) { return v; }
double real(const CFloat &v) { return v.re; }
double real(const CDouble &v) { return v.re; }
double imag(float) { return 0; }
double imag(double) { return 0; }
double imag(const CFloat &v) { return v.im; }
double imag(const CDouble &v) { return v.im; }
float negated(float v) { return -v; }
double negated(double v) { return -v; }
CFloat negated(const CFloat &v) { return {-v.re, -v.im}; }
CDouble negated(const CDouble &v) { return {-v.re, -v.im}; }

struct Layout {
    std::vector<dim_t> dims;
    int dim;
};

std::string layoutText(const Layout &l) {
    std::string t;
    for (dim_t d : l.dims) t += (t.empty() ? "" : "x") + std::to_string(d);
    return t + "_along" + std::to_string(l.dim);
}

// A line of n positions in blocks of four slots of `spacing` positions each
// (1: neighbours; 16: positions a row of lanes apart): the slot of position
// p, or 4 after the last whole block.
dim_t slotOf(dim_t p, dim_t n, dim_t spacing) {
    return p < n / (4 * spacing) * (4 * spacing) ? p % (4 * spacing) / spacing : 4;
}

struct Pairs {
    dim_t spacing, a, b;  // big on slot a, -big on slot b of every block
};

template <typename T>
std::vector<T> cancellingPairs(const Layout &l, T big, T unit, const Pairs &q) {
    std::vector<dim_t> d = l.dims;
    d.resize(4, 1);
    dim_t stride = 1;
    for (int k = 0; k < l.dim; k++) stride *= d[size_t(k)];
    const dim_t n = d[size_t(l.dim)];
    std::vector<T> v(size_t(d[0] * d[1] * d[2] * d[3]), unit);
    for (size_t i = 0; i < v.size(); i++) {
        const dim_t slot = slotOf(dim_t(i) / stride % n, n, q.spacing);
        if (slot == q.a) v[i] = big;
        if (slot == q.b) v[i] = negated(big);
    }
    return v;
}

// The exact sum of each line: its ones.
double onesOfLine(dim_t n, double unit, const Pairs &q) {
    double sum = 0;
    for (dim_t p = 0; p < n; p++) {
        const dim_t slot = slotOf(p, n, q.spacing);
        if (slot != q.a && slot != q.b) sum += unit;
    }
    return sum;
}

std::vector<Pairs> everyPairOfSlots() {
    std::vector<Pairs> all;
    for (dim_t spacing : {1, 16})
        for (dim_t a = 0; a < 4; a++)
            for (dim_t b = 0; b < 4; b++)
                if (a != b) all.push_back({spacing, a, b});
    return all;
}

std::string pairsText(const char *what, const Pairs &q) {
    return std::string(what) + ", spacing " + std::to_string(q.spacing) + ", big at " +
           std::to_string(q.a) + ", -big at " + std::to_string(q.b);
}

// Every line's sum of in (lines along dim, each of n positions) within ulp
// of exact, and the whole array's within as many for each line.
template <typename T>
void expectSums(ql_array in, int dim, double exactRe, double exactIm, double ulp,
                const std::string &at) {
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_sum(out.out(), in, dim)) << lastError();
    const std::vector<T> got = readBack<T>(out);
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_NEAR(exactRe, real(got[i]), ulp) << at << " sum, line " << i;
        EXPECT_NEAR(exactIm, imag(got[i]), ulp) << at << " sum, line " << i;
    }
    double re = 0, im = 0;
    ASSERT_EQ(QL_SUCCESS, ql_sum_all(&re, &im, in)) << lastError();
    const double lines = double(got.size());
    EXPECT_NEAR(lines * exactRe, re, lines * ulp) << at << " sum_all";
    EXPECT_NEAR(lines * exactIm, im, lines * ulp) << at << " sum_all";
}

// Every pair of slots of cancellingPairs with big (its ulp given) and unit.
template <typename T>
void checkLayout(const Layout &l, T big, T unit, double ulp, const char *what) {
    const dim_t n = l.dims[size_t(l.dim)];
    for (const Pairs &q : everyPairOfSlots()) {
        Handle in = hostArray(cancellingPairs(l, big, unit, q), l.dims);
        expectSums<T>(in, l.dim, onesOfLine(n, real(unit), q), onesOfLine(n, imag(unit), q), ulp,
                      pairsText(what, q));
        if (::testing::Test::HasFailure()) return;
    }
}

class CompensatedSums : public ::testing::TestWithParam<Layout> {
  protected:
    void SetUp() override { opencl::setKernelFormsForTesting(opencl::KernelForms::cpu); }
    void TearDown() override { opencl::setKernelFormsForTesting(opencl::KernelForms::device); }
};

TEST_P(CompensatedSums, ValuesCancellingWithinAGroupOfFour) {
    const Layout &l = GetParam();
    checkLayout<float>(l, 1e8f, 1.0f, 8, "f32");
    checkLayout<CFloat>(l, CFloat{1e8f, -1e8f}, CFloat{1, -1}, 8, "c32");
    checkLayout<double>(l, 0x1p55, 1.0, 8, "f64");
    checkLayout<CDouble>(l, CDouble{0x1p55, 0x1p55}, CDouble{1, 1}, 8, "c64");
}

// Lines of 4096 (the whole array then finished on the host) and of 10001
// (by the line programs), one or several side by side, along each
// dimension with and without positions below it.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CompensatedSums,
    ::testing::Values(Layout{{4096}, 0}, Layout{{1, 4096}, 1}, Layout{{10001}, 0},
                      Layout{{10001, 3}, 0}, Layout{{1, 10001}, 1}, Layout{{5, 10001}, 1},
                      Layout{{3, 10001, 2}, 1}, Layout{{1, 1, 10001}, 2}, Layout{{2, 3, 10001}, 2},
                      Layout{{1, 1, 1, 10001}, 3}, Layout{{2, 1, 2, 10001}, 3}),
    [](const ::testing::TestParamInfo<Layout> &info) { return layoutText(info.param); });

// A strided view (every other position of dimension 0, lines along 1 and
// 3): its sums read through the view's layout.
TEST(CompensatedSumsOfViews, ValuesCancellingWithinAGroupOfFour) {
    opencl::setKernelFormsForTesting(opencl::KernelForms::cpu);
    const Layout parentAlong1{{6, 1030, 1, 1}, 1}, parentAlong3{{6, 1, 1, 1030}, 3};
    for (const Layout &l : {parentAlong1, parentAlong3}) {
        for (const Pairs &q : everyPairOfSlots()) {
            Handle parent = hostArray(cancellingPairs(l, 1e8f, 1.0f, q), l.dims);
            Handle view = viewOf<float>(parent, {{0, 5, 2},
                                                 {0, double(l.dims[1] - 1), 1},
                                                 {0, 0, 1},
                                                 {0, double(l.dims[3] - 1), 1}});
            expectSums<float>(view, l.dim, onesOfLine(1030, 1.0, q), 0, 8,
                              pairsText(layoutText(l).c_str(), q));
            if (::testing::Test::HasFailure()) break;
        }
    }
    opencl::setKernelFormsForTesting(opencl::KernelForms::device);
}

}  // namespace
