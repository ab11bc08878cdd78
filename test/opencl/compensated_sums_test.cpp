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
#include <type_traits>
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

// The unit roundoff of T's parts.
template <typename T>
double unitRoundoff() {
    return std::is_same<T, float>::value || std::is_same<T, CFloat>::value ? 0x1p-24 : 0x1p-53;
}

// The bound of the CPU forms' sums (docs/architecture.md) where the running
// error holds every rounding error exactly, as it does for the whole
// numbers below: 2u|S|, the final rounding.
double finalRounding(double exact, double u) { return 2 * u * std::fabs(exact); }

// Every line's sum of in (lines along dim, each of n positions), and the
// whole array's, within that bound of exact.
template <typename T>
void expectSums(ql_array in, int dim, double exactRe, double exactIm, const std::string &at) {
    const double u = unitRoundoff<T>();
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_sum(out.out(), in, dim)) << lastError();
    const std::vector<T> got = readBack<T>(out);
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_NEAR(exactRe, real(got[i]), finalRounding(exactRe, u)) << at << " sum, line " << i;
        EXPECT_NEAR(exactIm, imag(got[i]), finalRounding(exactIm, u)) << at << " sum, line " << i;
    }
    double re = 0, im = 0;
    ASSERT_EQ(QL_SUCCESS, ql_sum_all(&re, &im, in)) << lastError();
    const double lines = double(got.size());
    EXPECT_NEAR(lines * exactRe, re, finalRounding(lines * exactRe, u)) << at << " sum_all";
    EXPECT_NEAR(lines * exactIm, im, finalRounding(lines * exactIm, u)) << at << " sum_all";
}

// Every pair of slots of cancellingPairs with big and unit.
template <typename T>
void checkLayout(const Layout &l, T big, T unit, const char *what) {
    const dim_t n = l.dims[size_t(l.dim)];
    for (const Pairs &q : everyPairOfSlots()) {
        Handle in = hostArray(cancellingPairs(l, big, unit, q), l.dims);
        expectSums<T>(in, l.dim, onesOfLine(n, real(unit), q), onesOfLine(n, imag(unit), q),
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
    checkLayout<float>(l, 1e8f, 1.0f, "f32");
    checkLayout<CFloat>(l, CFloat{1e8f, -1e8f}, CFloat{1, -1}, "c32");
    checkLayout<double>(l, 0x1p55, 1.0, "f64");
    checkLayout<CDouble>(l, CDouble{0x1p55, 0x1p55}, CDouble{1, 1}, "c64");
}

// Lines of 4096 (the whole array then finished on the host) and of 10001
// (by the line programs), one or several side by side, along each
// dimension with and without positions below it; 37 side by side along
// dimension 1 fill two cache lines of a tile, which it folds as whole
// vectors, and part of a third.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CompensatedSums,
    ::testing::Values(Layout{{4096}, 0}, Layout{{1, 4096}, 1}, Layout{{10001}, 0},
                      Layout{{10001, 3}, 0}, Layout{{1, 10001}, 1}, Layout{{5, 10001}, 1},
                      Layout{{37, 10001}, 1}, Layout{{3, 10001, 2}, 1}, Layout{{1, 1, 10001}, 2},
                      Layout{{2, 3, 10001}, 2}, Layout{{1, 1, 1, 10001}, 3},
                      Layout{{2, 1, 2, 10001}, 3}),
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
            expectSums<float>(view, l.dim, onesOfLine(1030, 1.0, q), 0,
                              pairsText(layoutText(l).c_str(), q));
            if (::testing::Test::HasFailure()) break;
        }
    }
    opencl::setKernelFormsForTesting(opencl::KernelForms::device);
}

// The rounding errors of the running sums are kept on two levels: a large
// error in the running error must not drop the small ones after it. Lines
// whose first values leave an error far above the unit errors of the groups
// that follow and whose last values take it back: f32 {2^50, 2^25, -2^50,
// 0}, 1022 times {1e8, 1, -1e8, 1}, the first four negated (exact 2044;
// the running error 2^25 in f32 drops every 2 added to it), and f64
// {1e300, 1e300, 1e300, 1}, pairs of 1 and -1, four more ones, the first
// three negated and 0 (exact 5; 3e300 rounds by about 1e284); c32 and c64
// with the f32 and f64 patterns in their real parts and the patterns
// negated in their imaginary parts, each part summed as a real line is.
// Each pattern as it is, and with each value repeated 16 times (so that every one of the
// 16 running sums of a row sees it), along dimension 0 and 1, over the
// whole array, and in 3 and 37 lines side by side (37 along dimension 1:
// two cache lines of a tile, folded as whole vectors, and part of a
// third). The bound is that of the architecture's notes: 2u|S| + 2(n + 1)u
// times the sum of the errors of the running error's own additions (each 1
// of the f64 pattern; none in f32, whose running error is kept in double
// precision and holds them).
template <typename T>
struct ErrorOfErrors {
    const char *what;
    std::vector<T> pattern;
    double exact;         // the pattern's sum (of its real parts)
    double secondErrors;  // the magnitudes of the errors of the running error's additions
    double exactIm = 0;   // the sum of its imaginary parts
};

// The complex pattern of real pattern p: p in the real parts, p negated in
// the imaginary parts.
template <typename C, typename R>
ErrorOfErrors<C> withNegatedImaginary(const char *what, const ErrorOfErrors<R> &p) {
    ErrorOfErrors<C> c{what, {}, p.exact, p.secondErrors, -p.exact};
    for (const R &x : p.pattern) c.pattern.push_back(C{x, -x});
    return c;
}

template <typename T>
void checkErrorOfErrors(const ErrorOfErrors<T> &c) {
    const double u = unitRoundoff<T>();
    for (const dim_t repeat : {1, 16}) {
        std::vector<T> line;
        for (const T &x : c.pattern) line.insert(line.end(), size_t(repeat), x);
        const dim_t n = dim_t(line.size());
        const double exact = c.exact * double(repeat), second = c.secondErrors * double(repeat);
        const double exactIm = c.exactIm * double(repeat);
        for (const dim_t lines : {1, 3, 37}) {
            const double lineBound = finalRounding(exact, u) + 2 * double(n + 1) * u * second;
            const double allBound = finalRounding(exact * double(lines), u) +
                                    2 * double(n * lines + 1) * u * second * double(lines);
            // The imaginary parts' bounds: the same magnitudes, as above.
            const double lineBoundIm = finalRounding(exactIm, u) + 2 * double(n + 1) * u * second;
            const double allBoundIm = finalRounding(exactIm * double(lines), u) +
                                      2 * double(n * lines + 1) * u * second * double(lines);
            for (int dim : {0, 1}) {
                std::vector<T> values;
                std::vector<dim_t> dims;
                if (dim == 0) {
                    for (dim_t l = 0; l < lines; l++)
                        values.insert(values.end(), line.begin(), line.end());
                    dims = {n, lines};
                } else {
                    for (const T &x : line) values.insert(values.end(), size_t(lines), x);
                    dims = {lines, n};
                }
                const std::string at = std::string(c.what) + ", each value " +
                                       std::to_string(repeat) + " times, " + std::to_string(lines) +
                                       " lines along " + std::to_string(dim);
                Handle in = hostArray(values, dims);
                Handle out;
                ASSERT_EQ(QL_SUCCESS, ql_sum(out.out(), in, dim)) << lastError();
                const std::vector<T> got = readBack<T>(out);
                for (size_t i = 0; i < got.size(); i++) {
                    EXPECT_NEAR(exact, real(got[i]), lineBound) << at << ": sum, line " << i;
                    EXPECT_NEAR(exactIm, imag(got[i]), lineBoundIm)
                        << at << ": sum, line " << i << ", imaginary part";
                }
                double re = 0, im = 0;
                ASSERT_EQ(QL_SUCCESS, ql_sum_all(&re, &im, in)) << lastError();
                EXPECT_NEAR(exact * double(lines), re, allBound) << at << ": sum_all";
                EXPECT_NEAR(exactIm * double(lines), im, allBoundIm)
                    << at << ": sum_all, imaginary part";
            }
        }
    }
}

TEST(CompensatedSumsOfErrors, LargeErrorsKeepTheSmallOnesAfterThem) {
    opencl::setKernelFormsForTesting(opencl::KernelForms::cpu);
    ErrorOfErrors<float> f32{"f32", {0x1p50f, 0x1p25f, -0x1p50f, 0}, 2044, 0};
    for (int k = 0; k < 1022; k++) f32.pattern.insert(f32.pattern.end(), {1e8f, 1, -1e8f, 1});
    f32.pattern.insert(f32.pattern.end(), {-0x1p50f, -0x1p25f, 0x1p50f, 0});
    checkErrorOfErrors(f32);
    ErrorOfErrors<double> f64{"f64", {1e300, 1e300, 1e300, 1}, 5, 5};
    for (int k = 0; k < 2040; k++) f64.pattern.insert(f64.pattern.end(), {1, -1});
    f64.pattern.insert(f64.pattern.end(), {1, 1, 1, 1, -1e300, -1e300, -1e300, 0});
    checkErrorOfErrors(f64);
    checkErrorOfErrors(withNegatedImaginary<CFloat>("c32", f32));
    checkErrorOfErrors(withNegatedImaginary<CDouble>("c64", f64));
    opencl::setKernelFormsForTesting(opencl::KernelForms::device);
}

}  // namespace
