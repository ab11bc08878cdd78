// Mean, variance and standard deviation, plain and weighted, against a host
// reference in double: every element type along each dimension and over the
// whole array, views and pending inputs, complex variances, integers beyond
// 2^24, empty inputs, zero weight sums and the argument errors.
#include "statistics_util.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace stattest;

namespace {

const std::vector<dim_t> kDims = {3, 4, 2, 2};

// A result along dim: type, extents, values.
void expectResult(ql_array out, ql_dtype type, const std::vector<dim_t> &odims,
                  const std::vector<V> &want, const std::string &what) {
    ql_dtype got = f32;
    ASSERT_EQ(QL_SUCCESS, ql_get_type(&got, out));
    EXPECT_EQ(type, got) << what;
    EXPECT_EQ(odims, dimsOf(out)) << what;
    expectAllNear(want, out, type, what);
}

// A whole-array result: a real type leaves imag untouched, a complex one
// writes it.
void expectValue(const std::function<ql_err(double *, double *)> &call, ql_dtype type,
                 const V &want, const std::string &what) {
    double re = -7, im = -7;
    ASSERT_EQ(QL_SUCCESS, call(&re, &im)) << what << ": " << lastError();
    const bool complex = type == c32 || type == c64;
    expectNear(want, V{re, complex ? im : 0}, type, what);
    if (!complex) {
        EXPECT_EQ(-7.0, im) << what << " wrote imag";
    }
}

template <typename T>
class StatisticsTyped : public ::testing::Test {};
TYPED_TEST_SUITE(StatisticsTyped, AllHostTypes);

TYPED_TEST(StatisticsTyped, MeanVarianceAndStdevMatchReference) {
    using T = TypeParam;
    const ql_dtype rtype = statisticType(dtypeOf<T>());
    const bool real = !isComplexHost<T>();
    const std::vector<T> data = statData<T>(48);
    const std::vector<V> vals = toVs(data);
    Handle in = hostArray(data, kDims);

    for (int dim = 0; dim < 4; dim++) {
        const std::string at = " along " + std::to_string(dim);
        const std::vector<dim_t> odims = reducedDims(kDims, dim);
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_mean(out.out(), in, dim)) << lastError();
        expectResult(out, rtype, odims,
                     alongLines(vals, kDims, dim, [](auto &l) { return mean(l); }), "mean" + at);
        for (bool biased : {true, false}) {
            ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), in, biased, dim)) << lastError();
            expectResult(out, rtype, odims,
                         alongLines(vals, kDims, dim, [&](auto &l) { return variance(l, biased); }),
                         std::string(biased ? "biased" : "sample") + " variance" + at);
        }
        if (real) {
            ASSERT_EQ(QL_SUCCESS, ql_stdev(out.out(), in, dim)) << lastError();
            expectResult(out, rtype, odims,
                         alongLines(vals, kDims, dim, [](auto &l) { return stdev(l); }),
                         "stdev" + at);
        }
        if (::testing::Test::HasFailure()) return;
    }

    expectValue([&](double *r, double *i) { return ql_mean_all(r, i, in); }, rtype, mean(vals),
                "mean_all");
    for (bool biased : {true, false})
        expectValue([&](double *r, double *i) { return ql_var_all(r, i, in, biased); }, rtype,
                    variance(vals, biased), "var_all");
    double re = 0;
    if (real) {
        expectValue([&](double *r, double *i) { return ql_stdev_all(r, i, in); }, rtype,
                    stdev(vals), "stdev_all");
        // A real result accepts a null imag.
        EXPECT_EQ(QL_SUCCESS, ql_mean_all(&re, nullptr, in));
        EXPECT_EQ(QL_SUCCESS, ql_var_all(&re, nullptr, in, true));
    } else {
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_mean_all(&re, nullptr, in));
    }
}

// Long lines taken in blocks whose means and sums are joined, rows wider
// than the positions one work-item walks side by side, and a strided view,
// against the reference; over the whole array too (a dense array is one
// line of blocks, the view goes through its mean first).
TEST(StatisticsBlocks, VarianceAndStdevOfLongAndWideLines) {
    struct Case {
        std::vector<dim_t> dims;
        int dim;
    } cases[] = {{{100003, 1, 1, 1}, 0},
                 {{1030, 300, 1, 1}, 1},
                 {{3, 2, 5000, 1}, 2},
                 {{2, 1, 1, 70000}, 3}};
    for (const Case &c : cases) {
        const size_t n = size_t(c.dims[0] * c.dims[1] * c.dims[2] * c.dims[3]);
        const std::vector<dim_t> odims = reducedDims(c.dims, c.dim);
        const std::string at = " along " + std::to_string(c.dim);
        auto check = [&](auto sample) {
            using T = decltype(sample);
            const std::vector<T> data = statData<T>(n, 1);
            const std::vector<V> vals = toVs(data);
            Handle in = hostArray(data, c.dims);
            const ql_dtype rtype = statisticType(dtypeOf<T>());
            Handle out;
            for (bool biased : {true, false}) {
                ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), in, biased, c.dim)) << lastError();
                expectResult(
                    out, rtype, odims,
                    alongLines(vals, c.dims, c.dim, [&](auto &l) { return variance(l, biased); }),
                    "variance" + at);
                expectValue([&](double *r, double *i) { return ql_var_all(r, i, in, biased); },
                            rtype, variance(vals, biased), "var_all" + at);
            }
            if (rtype == c32) return;
            ASSERT_EQ(QL_SUCCESS, ql_stdev(out.out(), in, c.dim)) << lastError();
            expectResult(out, rtype, odims,
                         alongLines(vals, c.dims, c.dim, [](auto &l) { return stdev(l); }),
                         "stdev" + at);
            expectValue([&](double *r, double *i) { return ql_stdev_all(r, i, in); }, rtype,
                        stdev(vals), "stdev_all" + at);
        };
        check(float());
        check(int());
        check(CFloat());
        if (::testing::Test::HasFailure()) return;
    }
    const std::vector<float> data = statData<float>(1100 * 90);
    Handle parent = hostArray(data, {1100, 90});
    Handle view = viewOf<float>(parent, {{1, 1040, 1}, {2, 89, 3}});
    const std::vector<V> vals = readAsV(view);
    const std::vector<dim_t> dims = dimsOf(view);
    for (int dim : {0, 1}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), view, true, dim)) << lastError();
        expectResult(out, f32, reducedDims(dims, dim),
                     alongLines(vals, dims, dim, [](auto &l) { return variance(l, true); }),
                     "variance of a view along " + std::to_string(dim));
    }
    expectValue([&](double *r, double *i) { return ql_var_all(r, i, view, false); }, f32,
                variance(vals, false), "var_all of a view");
    // A column is a dense line that starts past the buffer's first element.
    Handle column = viewOf<float>(parent, {{0, 1099, 1}, {7, 7, 1}});
    expectValue([&](double *r, double *i) { return ql_var_all(r, i, column, false); }, f32,
                variance(readAsV(column), false), "var_all of a column");
    // Values far from 0 beside their spread, which a sum of squares less the
    // square of the mean would lose in f32.
    std::vector<float> offset(size_t(1) << 20);
    for (size_t i = 0; i < offset.size(); i++) offset[i] = 10000.0f + float(i % 9) * 0.25f;
    Handle far = hostArray(offset, {dim_t(offset.size())});
    expectValue([&](double *r, double *i) { return ql_var_all(r, i, far, true); }, f32,
                variance(toVs(offset), true), "var_all far from 0");
}

// Weights of f32 along dims 0 and 2 and over the whole array, f64 along 1
// and 3 and over the whole array again; any input type converts to the
// working type first.
TYPED_TEST(StatisticsTyped, WeightedMeanAndVarianceMatchReference) {
    using T = TypeParam;
    const ql_dtype rtype = statisticType(dtypeOf<T>());
    const std::vector<T> data = statData<T>(48, 3);
    const std::vector<V> vals = toVs(data);
    Handle in = hostArray(data, kDims);
    const std::vector<V> wvals = toVs(weightData<float>(48));
    Handle w32 = hostArray(weightData<float>(48), kDims);
    Handle w64 = hostArray(weightData<double>(48), kDims);

    for (int dim = 0; dim < 4; dim++) {
        const std::string at = std::string(dim % 2 ? " (f64 weights)" : " (f32 weights)") +
                               " along " + std::to_string(dim);
        const ql_array w = dim % 2 ? w64.get() : w32.get();
        const std::vector<std::vector<V>> lines = linesAlong(vals, kDims, dim);
        const std::vector<std::vector<V>> wlines = linesAlong(wvals, kDims, dim);
        std::vector<V> means, vars;
        for (size_t i = 0; i < lines.size(); i++) {
            means.push_back(mean(lines[i], wlines[i]));
            vars.push_back(weightedVariance(lines[i], wlines[i]));
        }
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_mean_weighted(out.out(), in, w, dim)) << lastError();
        expectResult(out, rtype, reducedDims(kDims, dim), means, "weighted mean" + at);
        ASSERT_EQ(QL_SUCCESS, ql_var_weighted(out.out(), in, w, dim)) << lastError();
        expectResult(out, rtype, reducedDims(kDims, dim), vars, "weighted variance" + at);
        if (::testing::Test::HasFailure()) return;
    }
    for (ql_array w : {w32.get(), w64.get()}) {
        expectValue([&](double *r, double *i) { return ql_mean_all_weighted(r, i, in, w); }, rtype,
                    mean(vals, wvals), "mean_all_weighted");
        expectValue([&](double *r, double *i) { return ql_var_all_weighted(r, i, in, w); }, rtype,
                    weightedVariance(vals, wvals), "var_all_weighted");
    }
}

// The squared magnitude is summed, so the variance of complex data is real:
// {1+1i, -1-1i} has variance 2 (the complex square of each deviation would
// give 2i).
TEST(StatisticsComplex, VarianceSumsSquaredMagnitude) {
    Handle c32in = hostArray(std::vector<CFloat>{{1, 1}, {-1, -1}}, {2});
    Handle c64in = hostArray(std::vector<CDouble>{{1, 1}, {-1, -1}}, {2});
    for (ql_array in : {c32in.get(), c64in.get()}) {
        double re = 0, im = 5;
        ASSERT_EQ(QL_SUCCESS, ql_var_all(&re, &im, in, true));
        EXPECT_EQ(2.0, re);
        EXPECT_EQ(0.0, im);
        ASSERT_EQ(QL_SUCCESS, ql_var_all(&re, &im, in, false));
        EXPECT_EQ(4.0, re);
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), in, true, 0));
        const std::vector<V> got = readAsV(out);
        ASSERT_EQ(1u, got.size());
        EXPECT_EQ(2.0, got[0].re);
        EXPECT_EQ(0.0, got[0].im);
    }
}

// Integer sums accumulate in double: three times 2^24 + 1 and a 1 have the
// mean 12582913, which f32 holds exactly but an f32 sum (2^24 + 1 rounds to
// 2^24) would miss.
TEST(StatisticsPrecision, IntegersBeyond2To24AreNotLost) {
    const std::vector<int> data = {16777217, 16777217, 16777217, 1};
    const std::vector<V> vals = toVs(data);
    Handle s32in = hostArray(data, {4});
    Handle u32in = hostArray(std::vector<unsigned>(data.begin(), data.end()), {4});
    const float wantVar = float(variance(vals, true).re);
    for (ql_array in : {s32in.get(), u32in.get()}) {
        double re = 0;
        ASSERT_EQ(QL_SUCCESS, ql_mean_all(&re, nullptr, in));
        EXPECT_EQ(12582913.0, re);
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_mean(out.out(), in, 0));
        EXPECT_EQ(std::vector<float>{12582913.0f}, readBack<float>(out));
        ASSERT_EQ(QL_SUCCESS, ql_var_all(&re, nullptr, in, true));
        EXPECT_EQ(double(wantVar), re);
        ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), in, true, 0));
        EXPECT_EQ(std::vector<float>{wantVar}, readBack<float>(out));
    }
}

// The variance of every line of vals (dims) along dim in got within units
// units in the last place (in T) of the exact one; the farthest is named.
template <typename T>
void expectLinesUlpNear(const std::vector<V> &vals, const std::vector<dim_t> &dims, int dim,
                        bool isbiased, const std::vector<V> &got, double units,
                        const std::string &what) {
    const std::vector<std::vector<V>> lines = linesAlong(vals, dims, dim);
    ASSERT_EQ(lines.size(), got.size()) << what;
    double worst = 0, worstWant = 0, worstGot = 0;
    size_t at = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        const double want = double(exactLineVariance(lines[i], isbiased));
        const double off = std::isnan(got[i].re) ? HUGE_VAL : ulpsOff<T>(got[i].re, want);
        if (i == 0 || off > worst) {
            worst = off;
            worstWant = want;
            worstGot = got[i].re;
            at = i;
        }
    }
    EXPECT_LE(worst, units) << what << (isbiased ? ", biased" : ", sample") << ": line " << at
                            << " is " << worst << " ulp off (want " << worstWant << ", got "
                            << worstGot << ")";
}

// Data far above their spread (1e4 and the fractional part of 0.618034 k,
// in each floating and complex type), along each dimension in lines of one block and of
// several (whose means and sums are joined), through a strided view and
// over the whole array: within four units in the last place of the exact
// variance, which joins of block means that carry their rounding at the
// data's scale miss.
TEST(StatisticsPrecision, OffsetDataKeepTheLastPlaces) {
    const struct {
        std::vector<dim_t> dims;
        int dim;
    } cases[] = {{{257}, 0},       {{20001}, 0},      {{3, 257}, 1},       {{1, 5000}, 1},
                 {{2, 3, 513}, 2}, {{1, 1, 3000}, 2}, {{3, 2, 2, 300}, 3}, {{2, 1, 1, 5000}, 3}};
    const auto offsetData = [](size_t n, auto tag, double imag) {
        using T = decltype(tag);
        std::vector<T> v(n);
        for (size_t k = 0; k < n; k++) {
            const double f = 0.618034 * double(k);
            const double x = 1e4 + (f - std::floor(f));
            if constexpr (isComplexHost<T>()) {
                v[k] = T{decltype(tag.re)(x), decltype(tag.re)(imag * x)};
            } else {
                v[k] = T(x);
            }
        }
        return v;
    };
    const auto check = [&](auto tag, auto real, double imag) {
        using T = decltype(tag);
        using R = decltype(real);
        const auto expectAll = [&](ql_array in, const std::vector<V> &vals,
                                   const std::vector<dim_t> &dims, int dim,
                                   const std::string &what) {
            for (bool biased : {true, false}) {
                Handle out;
                ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), in, biased, dim)) << lastError();
                expectLinesUlpNear<R>(vals, dims, dim, biased, readAsV(out), 4,
                                      "variance of " + what + " along " + std::to_string(dim));
                double re = 0, im = 0;
                ASSERT_EQ(QL_SUCCESS, ql_var_all(&re, &im, in, biased)) << lastError();
                expectLinesUlpNear<R>(vals, {dim_t(vals.size())}, 0, biased, {V{re, 0}}, 4,
                                      "var_all of " + what);
            }
        };
        for (const auto &c : cases) {
            dim_t n = 1;
            for (dim_t d : c.dims) n *= d;
            const std::vector<T> data = offsetData(size_t(n), tag, imag);
            Handle in = hostArray(data, c.dims);
            expectAll(in, toVs(data), c.dims, c.dim, shapeText(c.dims));
        }
        // A strided view: 4 x 2 x 2 x 700 of 6 x 2 x 3 x 700.
        const std::vector<T> parentData = offsetData(6 * 2 * 3 * 700, tag, imag);
        Handle parent = hostArray(parentData, {6, 2, 3, 700});
        Handle view = viewOf<T>(parent, {{1, 4, 1}, {0, 1, 1}, {0, 2, 2}, {0, 699, 1}});
        std::vector<V> vals;
        for (dim_t l = 0; l < 700; l++)
            for (dim_t k = 0; k < 3; k += 2)
                for (dim_t j = 0; j < 2; j++)
                    for (dim_t i = 1; i <= 4; i++)
                        vals.push_back(toV(parentData[size_t(((l * 3 + k) * 2 + j) * 6 + i)]));
        for (int dim = 0; dim < 4; dim++) expectAll(view, vals, {4, 2, 2, 700}, dim, "a view");
    };
    {
        SCOPED_TRACE("f64");
        check(double(), double(), 0);
    }
    {
        SCOPED_TRACE("c64");
        check(CDouble(), double(), -0.5);
    }
    // In single precision as well: a mean rounded to f32 is off by as much
    // as the data's spread, which the deviations' sum corrects.
    {
        SCOPED_TRACE("f32");
        check(float(), float(), 0);
    }
    {
        SCOPED_TRACE("c32");
        check(CFloat(), float(), -0.5);
    }
}

// Weighted variances of data far above their spread (1e4 and the
// fractional part of 0.618034 k) in each floating and complex type, with
// weights of f32 and of f64, along each dimension and over the whole array:
// within four units in the last place of the exact weighted variance. A
// weighted mean rounded at the data's scale and left uncorrected put f32
// results 512 units off.
TEST(StatisticsPrecision, WeightedOffsetDataKeepTheLastPlaces) {
    const struct {
        std::vector<dim_t> dims;
        int dim;
    } cases[] = {{{257}, 0},       {{20001}, 0},        {{3, 257}, 1},
                 {{2, 3, 513}, 2}, {{3, 2, 2, 300}, 3}, {{1030, 30}, 1}};
    const auto check = [&](auto tag, auto real, auto weight, double imag) {
        using T = decltype(tag);
        using R = decltype(real);
        using Wt = decltype(weight);
        for (const auto &c : cases) {
            dim_t n = 1;
            for (dim_t d : c.dims) n *= d;
            std::vector<T> data(static_cast<size_t>(n));
            std::vector<Wt> weights(data.size());
            for (size_t k = 0; k < data.size(); k++) {
                const double f = 0.618034 * double(k);
                const double x = 1e4 + (f - std::floor(f));
                if constexpr (isComplexHost<T>()) {
                    data[k] = T{R(x), R(imag * x)};
                } else {
                    data[k] = T(x);
                }
                weights[k] = Wt(1 + (k * 5) % 4) / Wt(2);
            }
            const std::vector<V> vals = toVs(data), wvals = toVs(weights);
            Handle in = hostArray(data, c.dims), w = hostArray(weights, c.dims);
            const auto expectUlps = [&](double got, long double want, const std::string &what) {
                EXPECT_LE(ulpsOff<R>(got, want), 4.0)
                    << what << " of " << shapeText(c.dims) << " along " << c.dim << ": got " << got
                    << ", want " << double(want);
            };
            Handle out;
            ASSERT_EQ(QL_SUCCESS, ql_var_weighted(out.out(), in, w, c.dim)) << lastError();
            const std::vector<V> got = readAsV(out);
            const auto lines = linesAlong(vals, c.dims, c.dim);
            const auto wlines = linesAlong(wvals, c.dims, c.dim);
            for (size_t i = 0; i < lines.size(); i++)
                expectUlps(got[i].re, exactWeightedVariance(lines[i], wlines[i]),
                           "weighted variance, line " + std::to_string(i));
            double re = 0, im = 0;
            ASSERT_EQ(QL_SUCCESS, ql_var_all_weighted(&re, &im, in, w)) << lastError();
            expectUlps(re, exactWeightedVariance(vals, wvals), "var_all_weighted");
            if (::testing::Test::HasFailure()) return;
        }
    };
    {
        SCOPED_TRACE("f32, f32 weights");
        check(float(), float(), float(), 0);
    }
    {
        SCOPED_TRACE("c32, f64 weights");
        check(CFloat(), float(), double(), -0.5);
    }
    {
        SCOPED_TRACE("f64, f64 weights");
        check(double(), double(), double(), 0);
    }
    {
        SCOPED_TRACE("c64, f32 weights");
        check(CDouble(), double(), float(), -0.5);
    }
}

// Variances and standard deviations of every floating and complex type,
// along each dimension in short lines and in long ones taken in blocks,
// over the whole array, through a view and a pending expression, within
// the bound that every form of both backends keeps (docs/architecture.md):
// (6 + log2 n) roundings of the result type. The CPU forms keep a tighter
// one (test/opencl/variance_bound_test.cpp).
TEST(StatisticsPrecision, VariancesWithinTheBoundOfEveryForm) {
    expectVariancesWithin(treeVarianceBound, "any form");
}

// Squares whose small terms each fall below the last place of the running
// sum they join: 16 values of +-2^20 (one in each of the CPU forms' lanes
// along dimension 0), then a thousand of +-small each, whose squares (2^-26
// of a large one in f32, 2^-56 in f64: four of them are still below half
// its last place) only the sums' errors keep. Every
// form keeps them within its bound, the sums of lanes joined with their
// errors.
TEST(StatisticsPrecision, SmallSquaresBesideLargeOnesAreKept) {
    const auto check = [](auto tag, double small, ql_dtype type) {
        using T = decltype(tag);
        SCOPED_TRACE(type == f32 ? "f32" : "f64");
        const dim_t lanes = 16, perLane = 1028, n = lanes * perLane;
        std::vector<T> x(static_cast<size_t>(n));
        for (dim_t i = 0; i < n; i++) {
            const dim_t lane = i % lanes, r = i / lanes;
            x[size_t(i)] = T(r == 0 ? (lane % 2 ? -0x1p20 : 0x1p20) : (r % 2 ? small : -small));
        }
        const std::vector<V> vals = toVs(x);
        Handle column = hostArray(x, {n}), rows = hostArray(x, {1, n});
        const double u = std::ldexp(1.0, type == f32 ? -24 : -53);
        for (bool biased : {true, false}) {
            const long double want = exactLineVariance(vals, biased);
            for (const auto &[in, dim] : {std::pair<ql_array, int>{column, 0}, {rows, 1}}) {
                Handle out;
                ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), in, biased, dim)) << lastError();
                const double got = readAsV(out)[0].re;
                EXPECT_LE(double(std::fabs(got - want) / (want * u)), treeVarianceBound(n, false))
                    << "along " << dim << (biased ? ", biased" : ", sample") << ": got " << got
                    << ", want " << double(want);
            }
            double re = 0;
            ASSERT_EQ(QL_SUCCESS, ql_var_all(&re, nullptr, column, biased)) << lastError();
            EXPECT_LE(double(std::fabs(re - want) / (want * u)), treeVarianceBound(n, false))
                << "var_all: got " << re;
        }
    };
    check(float(), 0x1p7, f32);
    check(double(), 0x1p-8, f64);
}

// Squared deviations beyond the largest finite value (21 times big, 21
// times -big and 86 ones, big 1e30 in single and 1e200 in double
// precision, in that order or scattered over the line, so that blocks of a
// line hold means far apart) along each dimension and over the whole
// array: the variance is infinite, not NaN (the rounding error kept beside
// an infinite sum is NaN, and must not reach the result; nor may an
// infinite square be weighted by a count of 0), and the standard
// deviation, big sqrt(42 / 128), is finite.
TEST(StatisticsEdges, OverflowingDeviationsAreInfinite) {
    const struct {
        std::vector<dim_t> dims;
        int dim;
    } cases[] = {{{128}, 0}, {{128, 2}, 0}, {{2, 128}, 1}, {{1, 1, 128}, 2}, {{2, 1, 1, 128}, 3}};
    const auto check = [&](auto tag, double big) {
        using T = decltype(tag);
        for (const dim_t scatter : {1, 37})
            for (const auto &c : cases) {
                dim_t n = 1;
                for (dim_t d : c.dims) n *= d;
                dim_t stride = 1;
                for (int k = 0; k < c.dim; k++) stride *= c.dims[size_t(k)];
                std::vector<T> data(static_cast<size_t>(n));
                for (dim_t i = 0; i < n; i++) {
                    const dim_t p = i / stride % 128 * scatter % 128;
                    const double x = p < 21 ? big : p < 42 ? -big : 1;
                    if constexpr (isComplexHost<T>()) {
                        data[size_t(i)] = T{decltype(tag.re)(x), decltype(tag.re)(x)};
                    } else {
                        data[size_t(i)] = T(x);
                    }
                }
                Handle in = hostArray(data, c.dims);
                const std::string what = shapeText(c.dims) + " along " + std::to_string(c.dim) +
                                         (scatter == 1 ? "" : ", scattered");
                for (bool biased : {true, false}) {
                    Handle out;
                    ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), in, biased, c.dim)) << lastError();
                    for (const V &v : readAsV(out))
                        EXPECT_EQ(HUGE_VAL, v.re) << "variance of " << what;
                    double re = 0, im = 0;
                    ASSERT_EQ(QL_SUCCESS, ql_var_all(&re, &im, in, biased)) << lastError();
                    EXPECT_EQ(HUGE_VAL, re) << "var_all of " << what;
                }
                if constexpr (!isComplexHost<T>()) {
                    const ql_dtype type = dtypeOf<T>();
                    const long double b = static_cast<long double>(big);
                    const long double m = 86.0L / 128;
                    const V want{static_cast<double>(
                                     std::sqrt((21 * ((b - m) * (b - m) + (b + m) * (b + m)) +
                                                86 * (1 - m) * (1 - m)) /
                                               128)),
                                 0};
                    Handle out;
                    ASSERT_EQ(QL_SUCCESS, ql_stdev(out.out(), in, c.dim)) << lastError();
                    for (const V &v : readAsV(out)) expectNear(want, v, type, "stdev of " + what);
                    double re = 0;
                    ASSERT_EQ(QL_SUCCESS, ql_stdev_all(&re, nullptr, in)) << lastError();
                    expectNear(want, V{re, 0}, type, "stdev_all of " + what);
                }
            }
    };
    {
        SCOPED_TRACE("f32");
        check(float(), 1e30);
    }
    {
        SCOPED_TRACE("c32");
        check(CFloat(), 1e30);
    }
    {
        SCOPED_TRACE("f64");
        check(double(), 1e200);
    }
    {
        SCOPED_TRACE("c64");
        check(CDouble(), 1e200);
    }
}

// Data whose sums on the way to the mean overflow as well as their squared
// deviations, against the exact statistics (in long double): 255 values
// (four blocks of a line in the CPU forms) of +-big in runs of 64 or of 128,
// all of them near big, or the same value throughout, along dimension 0, along
// dimension 1 of two such lines, over the whole array, and through a
// strided view of twice as many, plain and weighted. A variance beyond the
// largest finite value is infinite and not NaN; the standard deviation,
// which never exceeds the largest magnitude, is finite; a constant line has
// both 0.
template <typename T>
struct OverflowCase {
    const char *name;
    std::vector<T> values;  // 510: the view takes every other one
};

template <typename T>
long double exactVariance(const std::vector<T> &xs, bool biased) {
    return exactLineVariance(toVs(xs), biased);
}

// A variance (or its root) in type T's precision: infinite where it
// overflows.
template <typename T>
V inPrecision(long double v) {
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, CFloat>) {
        return {static_cast<double>(static_cast<float>(v)), 0};
    } else {
        return {static_cast<double>(v), 0};
    }
}

template <typename T>
void checkOverflowCase(const OverflowCase<T> &c) {
    const ql_dtype type = statisticType(dtypeOf<T>());
    Handle parent = hostArray(c.values, {dim_t(c.values.size())});
    Handle view =
        viewOf<T>(parent, {{0, double(c.values.size() - 1), 2}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    std::vector<T> taken;
    for (size_t i = 0; i < c.values.size(); i += 2) taken.push_back(c.values[i]);
    const std::vector<T> first(c.values.begin(), c.values.begin() + dim_t(taken.size()));
    std::vector<T> rows;  // two rows: each line along dimension 1 is first
    for (const T &x : first) rows.insert(rows.end(), {x, x});
    Handle asRows = hostArray(rows, {2, dim_t(first.size())});
    Handle dense = hostArray(first, {dim_t(first.size())});
    const struct {
        std::string what;
        ql_array in;
        const std::vector<T> &line;
        int dim;
    } inputs[] = {{"dense", dense, first, 0},
                  {"two lines", asRows, first, 1},
                  {"strided view", view, taken, 0}};
    for (const auto &input : inputs) {
        const std::string what = std::string(c.name) + ", " + input.what;
        for (bool biased : {true, false}) {
            const V want = inPrecision<T>(exactVariance(input.line, biased));
            Handle out;
            ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), input.in, biased, input.dim)) << lastError();
            for (const V &v : readAsV(out)) expectNear(want, v, type, "var of " + what);
            double re = 0, im = 0;
            ASSERT_EQ(QL_SUCCESS, ql_var_all(&re, &im, input.in, biased)) << lastError();
            if (input.dim == 0) expectNear(want, V{re, 0}, type, "var_all of " + what);
        }
        // Weights 1, 2, 3 in turn along each line.
        using Weight = std::conditional_t<std::is_same_v<T, float> || std::is_same_v<T, CFloat>,
                                          float, double>;
        std::vector<Weight> lineWeights, weights;
        for (size_t i = 0; i < input.line.size(); i++) {
            lineWeights.push_back(Weight(1 + i % 3));
            weights.insert(weights.end(), input.dim == 1 ? 2 : 1, lineWeights.back());
        }
        {
            const V want =
                inPrecision<T>(exactWeightedVariance(toVs(input.line), toVs(lineWeights)));
            Handle w =
                hostArray(weights, input.dim == 1 ? std::vector<dim_t>{2, dim_t(input.line.size())}
                                                  : std::vector<dim_t>{dim_t(input.line.size())});
            Handle out;
            ASSERT_EQ(QL_SUCCESS, ql_var_weighted(out.out(), input.in, w, input.dim))
                << lastError();
            for (const V &v : readAsV(out)) expectNear(want, v, type, "var_weighted of " + what);
            double re = 0, im = 0;
            ASSERT_EQ(QL_SUCCESS, ql_var_all_weighted(&re, &im, input.in, w)) << lastError();
            if (input.dim == 0) expectNear(want, V{re, 0}, type, "var_all_weighted of " + what);
        }
        if constexpr (!isComplexHost<T>()) {
            const V want = inPrecision<T>(std::sqrt(exactVariance(input.line, true)));
            Handle out;
            ASSERT_EQ(QL_SUCCESS, ql_stdev(out.out(), input.in, input.dim)) << lastError();
            for (const V &v : readAsV(out)) expectNear(want, v, type, "stdev of " + what);
            double re = 0;
            ASSERT_EQ(QL_SUCCESS, ql_stdev_all(&re, nullptr, input.in)) << lastError();
            if (input.dim == 0) expectNear(want, V{re, 0}, type, "stdev_all of " + what);
        }
    }
}

template <typename T, typename Value>
OverflowCase<T> overflowCase(const char *name, Value value) {
    OverflowCase<T> c{name, {}};
    for (int i = 0; i < 510; i++) c.values.push_back(value(i));
    return c;
}

TEST(StatisticsEdges, OverflowingSumsAndSquares) {
    // Small irregular steps, so that no two runs have the same mean.
    const auto wobble = [](int i) { return 1 + 0.001 * ((i * 37) % 101) / 101.0; };
    for (const auto &c :
         {overflowCase<float>(
              "f32 runs of 64 of +-2e38",
              [&](int i) { return float((i / 64 % 2 ? 2e38 : -2e38) * wobble(i)); }),
          overflowCase<float>("f32 halves of +-3.15e37",
                              [](int i) { return i % 255 < 128 ? 3.15e37f : -3.15e37f; }),
          overflowCase<float>("f32 near 3e38", [&](int i) { return float(3e38 * wobble(i)); }),
          overflowCase<float>("f32 constant 3e38", [](int) { return 3e38f; })})
        checkOverflowCase(c);
    for (const auto &c :
         {overflowCase<double>("f64 runs of 64 of +-1e308",
                               [&](int i) { return (i / 64 % 2 ? 1e308 : -1e308) * wobble(i); }),
          overflowCase<double>("f64 constant 1.7e308", [](int) { return 1.7e308; })})
        checkOverflowCase(c);
    for (const auto &c :
         {overflowCase<CFloat>(
              "c32 runs of 64 of +-2e38",
              [&](int i) {
                  return CFloat{float((i / 64 % 2 ? 2e38 : -2e38) * wobble(i)), 1e30f};
              }),
          overflowCase<CFloat>("c32 constant", [](int) {
              return CFloat{3e38f, -3e38f};
          })})
        checkOverflowCase(c);
    for (const auto &c : {overflowCase<CDouble>(
                              "c64 runs of 64 of +-1e308",
                              [&](int i) {
                                  return CDouble{(i / 64 % 2 ? 1e308 : -1e308) * wobble(i), 1e200};
                              }),
                          overflowCase<CDouble>("c64 halves of +-1e160", [](int i) {
                              return CDouble{i % 255 < 128 ? 1e160 : -1e160, 1e160};
                          })})
        checkOverflowCase(c);
}

// The rescue of overflowing statistics decides line by line and part by
// part: an infinite element in one line leaves the next line to the rescue;
// a complex part of 1 beside one of 3e38 keeps its digits; weights that
// overflow, or whose products with the data do, are scaled as well; and a
// line with a NaN stays NaN beside a rescued one.
TEST(StatisticsEdges, RescueLineByLineAndPartByPart) {
    const double inf = HUGE_VAL, nan = std::numeric_limits<double>::quiet_NaN();
    {
        SCOPED_TRACE("f32 4 x 3: an infinity, a NaN and +-1.8e19");
        const float f = 1.8e19f;
        Handle in = hostArray(
            std::vector<float>{float(inf), 1, 2, 3, 1, float(nan), 2, 3, -f, f, -f, f}, {4, 3});
        const double sq = double(f) * double(f);
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), in, true, 0)) << lastError();
        expectAllNear({{nan, 0}, {nan, 0}, {double(float(sq)), 0}}, out, f32, "biased var");
        ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), in, false, 0)) << lastError();
        expectAllNear({{nan, 0}, {nan, 0}, {inf, 0}}, out, f32, "sample var (beyond f32)");
        ASSERT_EQ(QL_SUCCESS, ql_stdev(out.out(), in, 0)) << lastError();
        expectAllNear({{nan, 0}, {nan, 0}, {double(f), 0}}, out, f32, "stdev");
    }
    // big +- 1i, or with the parts swapped +-1 + big i.
    const auto complexCase = [&](auto tag, double big, ql_dtype type, bool swapped) {
        using C = decltype(tag);
        using R = decltype(tag.re);
        SCOPED_TRACE(std::string(type == c32 ? "c32 3e38" : "c64 1.7e308") +
                     (swapped ? ", parts swapped" : ""));
        const auto at = [&](R small) { return swapped ? C{small, R(big)} : C{R(big), small}; };
        const std::vector<C> values = {at(1), at(-1), at(1), at(-1)};
        Handle in = hostArray(values, {4});
        Handle rows = hostArray(values, {1, 4});
        using Wt = std::conditional_t<std::is_same_v<R, float>, float, double>;
        Handle w = hostArray(std::vector<Wt>(4, 1), {4});
        Handle wRows = hostArray(std::vector<Wt>(4, 1), {1, 4});
        for (bool biased : {true, false}) {
            const double want = biased ? 1 : 4.0 / 3;
            Handle out;
            ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), in, biased, 0)) << lastError();
            expectAllNear({{want, 0}}, out, type, "var along 0");
            ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), rows, biased, 1)) << lastError();
            expectAllNear({{want, 0}}, out, type, "var along 1");
            double re = 0, im = 0;
            ASSERT_EQ(QL_SUCCESS, ql_var_all(&re, &im, in, biased)) << lastError();
            expectNear({want, 0}, {re, im}, type, "var_all");
        }
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_var_weighted(out.out(), in, w, 0)) << lastError();
        expectAllNear({{1, 0}}, out, type, "var_weighted along 0");
        ASSERT_EQ(QL_SUCCESS, ql_var_weighted(out.out(), rows, wRows, 1)) << lastError();
        expectAllNear({{1, 0}}, out, type, "var_weighted along 1");
        double re = 0, im = 0;
        ASSERT_EQ(QL_SUCCESS, ql_var_all_weighted(&re, &im, in, w)) << lastError();
        expectNear({1, 0}, {re, im}, type, "var_all_weighted");
    };
    for (bool swapped : {false, true}) {
        complexCase(CFloat(), 3e38, c32, swapped);
        complexCase(CDouble(), 1.7e308, c64, swapped);
    }
    {
        SCOPED_TRACE("f32 +-1e5 with weights 1e30");
        Handle in =
            hostArray(std::vector<float>{-1e5f, 1e5f, -1e5f, 1e5f, -1e5f, 1e5f, -1e5f, 1e5f}, {8});
        Handle w = hostArray(std::vector<float>(8, 1e30f), {8});
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_var_weighted(out.out(), in, w, 0)) << lastError();
        expectAllNear({{1e10, 0}}, out, f32, "var_weighted");
        double re = 0;
        ASSERT_EQ(QL_SUCCESS, ql_var_all_weighted(&re, nullptr, in, w)) << lastError();
        expectNear({1e10, 0}, {re, 0}, f32, "var_all_weighted");
    }
    {
        SCOPED_TRACE("f32 1..8 with weights FLT_MAX / 2, two lines along 1");
        std::vector<float> x, w;
        for (int line = 0; line < 2; line++)
            for (int i = 1; i <= 8; i++) x.push_back(float(i + 8 * line));
        const float half = std::numeric_limits<float>::max() / 2;
        Handle in = hostArray(x, {8, 2}), ws = hostArray(std::vector<float>(16, half), {8, 2});
        Handle col = hostArray(std::vector<float>(x.begin(), x.begin() + 8), {8});
        Handle wcol = hostArray(std::vector<float>(8, half), {8});
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_mean_weighted(out.out(), in, ws, 0)) << lastError();
        expectAllNear({{4.5, 0}, {12.5, 0}}, out, f32, "mean_weighted");
        ASSERT_EQ(QL_SUCCESS, ql_var_weighted(out.out(), in, ws, 0)) << lastError();
        expectAllNear({{5.25, 0}, {5.25, 0}}, out, f32, "var_weighted");
        double re = 0;
        ASSERT_EQ(QL_SUCCESS, ql_mean_all_weighted(&re, nullptr, col, wcol)) << lastError();
        expectNear({4.5, 0}, {re, 0}, f32, "mean_all_weighted");
        ASSERT_EQ(QL_SUCCESS, ql_var_all_weighted(&re, nullptr, col, wcol)) << lastError();
        expectNear({5.25, 0}, {re, 0}, f32, "var_all_weighted");
    }
    {
        // 1000 values near 1e35 with weights near 1e4 along dimension 0: the
        // weighted sums overflow in every order of adding them, the means
        // are finite; a line with a NaN beside them stays NaN.
        SCOPED_TRACE("f32 weighted means near 1e35");
        const dim_t n = 1000;
        std::vector<float> x, w;
        std::vector<V> want;
        for (int line = 0; line < 3; line++) {
            long double sum = 0, wsum = 0;
            for (dim_t i = 0; i < n; i++) {
                x.push_back(line == 2 && i == 7 ? float(nan) : float(1e35 * (1 + (i % 17) / 16.0)));
                w.push_back(float(1e4 * (1 + (i * 7 % 13) / 8.0)));
                sum += static_cast<long double>(x.back()) * w.back();
                wsum += w.back();
            }
            want.push_back({double(float(sum / wsum)), 0});
        }
        Handle in = hostArray(x, {n, 3}), ws = hostArray(w, {n, 3});
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_mean_weighted(out.out(), in, ws, 0)) << lastError();
        expectAllNear(want, out, f32, "mean_weighted");
        Handle col = hostArray(std::vector<float>(x.begin(), x.begin() + n), {n});
        Handle wcol = hostArray(std::vector<float>(w.begin(), w.begin() + n), {n});
        double re = 0;
        ASSERT_EQ(QL_SUCCESS, ql_mean_all_weighted(&re, nullptr, col, wcol)) << lastError();
        expectNear(want[0], {re, 0}, f32, "mean_all_weighted");
    }
}

// The edge values of the counts: one element has variance 0 (population) or
// 0 / 0 (sample); a dimension beyond the last gives the input converted; a
// constant input has variance 0; NaN propagates.
TEST(StatisticsEdges, CountsConstantsAndNaN) {
    Handle one = hostArray(std::vector<float>{5}, {1});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), one, true, 0));
    EXPECT_EQ(std::vector<float>{0}, readBack<float>(out));
    ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), one, false, 0));
    EXPECT_TRUE(std::isnan(readBack<float>(out)[0]));

    Handle matrix = hostArray(std::vector<short>{1, 2, 3, 4, 5, 6}, {2, 3});
    ASSERT_EQ(QL_SUCCESS, ql_mean(out.out(), matrix, 3));
    EXPECT_EQ((std::vector<dim_t>{2, 3, 1, 1}), dimsOf(out));
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 5, 6}), readBack<float>(out));

    Handle sevens = hostArray(std::vector<int>(9, 7), {9});
    double re = 1;
    ASSERT_EQ(QL_SUCCESS, ql_var_all(&re, nullptr, sevens, false));
    EXPECT_EQ(0.0, re);
    ASSERT_EQ(QL_SUCCESS, ql_stdev_all(&re, nullptr, sevens));
    EXPECT_EQ(0.0, re);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    Handle withNan = hostArray(std::vector<float>{1, nan, 3, 4}, {2, 2});
    ASSERT_EQ(QL_SUCCESS, ql_mean(out.out(), withNan, 0));
    const std::vector<float> means = readBack<float>(out);
    EXPECT_TRUE(std::isnan(means[0]));
    EXPECT_EQ(3.5f, means[1]);
    ASSERT_EQ(QL_SUCCESS, ql_var_all(&re, nullptr, withNan, true));
    EXPECT_TRUE(std::isnan(re));
}

// Variances and standard deviations along a dimension at the block
// boundaries of one and two passes (lines of 8192 and 8193 along dimension
// 0, 256 and 257 along the others), short and odd lines, for types of each
// working kind; data far from 0 relative to their spread, where a sum of
// squares less the squared sum would cancel and a running mean would lose
// the deviations' low bits; and a NaN or an infinity in the
// second block of a two-pass line, which makes that line NaN only.
TEST(StatisticsPasses, VarianceAlongBlockBoundaries) {
    const struct {
        std::vector<dim_t> dims;
        int dim;
    } cases[] = {{{1, 5}, 0},     {{7, 3}, 0},        {{33, 2}, 0},        {{8192, 2}, 0},
                 {{8193, 3}, 0},  {{20001, 1, 2}, 0}, {{5, 256}, 1},       {{3, 257, 2}, 1},
                 {{33, 1000}, 1}, {{2, 3, 513}, 2},   {{3, 2, 2, 300}, 3}, {{4, 1}, 1}};
    for (const auto &c : cases) {
        dim_t n = 1;
        for (dim_t d : c.dims) n *= d;
        const std::string what = shapeText(c.dims) + " along " + std::to_string(c.dim);
        const std::vector<dim_t> odims = reducedDims(c.dims, c.dim);
        const auto check = [&](auto tag, ql_dtype rtype) {
            using T = decltype(tag);
            const std::vector<T> data = statData<T>(size_t(n), int(n % 7));
            const std::vector<V> vals = toVs(data);
            Handle in = hostArray(data, c.dims);
            Handle out;
            for (bool biased : {true, false}) {
                ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), in, biased, c.dim)) << lastError();
                expectResult(
                    out, rtype, odims,
                    alongLines(vals, c.dims, c.dim, [&](auto &l) { return variance(l, biased); }),
                    "variance of " + what);
            }
            if constexpr (!isComplexHost<T>()) {
                ASSERT_EQ(QL_SUCCESS, ql_stdev(out.out(), in, c.dim)) << lastError();
                expectResult(out, rtype, odims,
                             alongLines(vals, c.dims, c.dim, [](auto &l) { return stdev(l); }),
                             "stdev of " + what);
            }
        };
        // f32 on every shape, the other working kinds in turn: each type and
        // shape builds programs of its own on an OpenCL device.
        check(float(), f32);
        const size_t turn = size_t(&c - cases) % 3;
        if (turn == 0) check(CDouble(), c64);
        if (turn == 1) check(short(), f32);
        if (turn == 2) check((long long)0, f64);
        if (::testing::Test::HasFailure()) return;
    }

    std::vector<float> offset(20000 * 2);
    for (size_t i = 0; i < offset.size(); i++) offset[i] = 10000.0f + float(i % 5);
    Handle far = hostArray(offset, {20000, 2});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), far, true, 0));
    const std::vector<float> spread = readBack<float>(out);
    for (float v : spread) EXPECT_NEAR(2.0f, v, 2e-5f);

    std::vector<double> lines(9000 * 3, 1.5);
    lines[8500] = std::numeric_limits<double>::quiet_NaN();
    lines[9000 + 8200] = std::numeric_limits<double>::infinity();
    for (size_t i = 18000; i < lines.size(); i += 2) lines[i] = 3.5;
    Handle special = hostArray(lines, {9000, 3});
    ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), special, false, 0));
    const std::vector<double> got = readBack<double>(out);
    EXPECT_TRUE(std::isnan(got[0]));
    EXPECT_TRUE(std::isnan(got[1]));
    EXPECT_NEAR(9000.0 / 8999.0, got[2], 1e-12);
}

// Views (strided, read through their layout) and pending expressions as
// inputs and as weights.
TEST(StatisticsInputs, ViewsAndPendingExpressions) {
    const std::vector<double> data = statData<double>(6 * 10, 5);
    Handle parent = hostArray(data, {6, 10});
    Handle view = viewOf<double>(parent, {{1, 4, 1}, {0, 9, 3}});
    std::vector<V> vals;
    for (int j = 0; j < 10; j += 3)
        for (int i = 1; i <= 4; i++) vals.push_back(toV(data[size_t(j * 6 + i)]));
    const std::vector<dim_t> vdims = {4, 4};
    for (int dim : {0, 1}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), view, false, dim));
        expectAllNear(alongLines(vals, vdims, dim, [](auto &l) { return variance(l, false); }), out,
                      f64, "variance of a view along " + std::to_string(dim));
    }
    double re = 0;
    ASSERT_EQ(QL_SUCCESS, ql_mean_all(&re, nullptr, view));
    expectNear(mean(vals), V{re, 0}, f64, "mean of a view");

    Handle pending = pendingConstant<float>({40, 30}, 2.5f);
    Handle weights = pendingConstant<double>({40, 30}, 0.25);
    ASSERT_FALSE(isEvaluated<float>(pending));
    ASSERT_EQ(QL_SUCCESS, ql_mean_all_weighted(&re, nullptr, pending, weights));
    EXPECT_EQ(2.5, re);
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_stdev(out.out(), pending, 1));
    // The root is taken in the pass that takes overflowing lines again (a
    // line whose variance overflows may have a finite root), on the device,
    // before the result is read.
    EXPECT_EQ(std::vector<float>(40, 0.0f), readBack<float>(out));
    ASSERT_EQ(QL_SUCCESS, ql_mean_weighted(out.out(), view, view, 0));
    std::vector<V> want;
    for (const std::vector<V> &line : linesAlong(vals, vdims, 0)) want.push_back(mean(line, line));
    expectAllNear(want, out, f64, "a view weighted by itself");
}

// An empty result is returned empty; a result with elements over an input
// with none along dim, and an empty whole array, are refused with 203.
TEST(StatisticsEmpty, EmptyResultsOrRefused) {
    Handle empty = emptyOf(f32, {0, 3});
    Handle wEmpty = emptyOf(f32, {0, 3});
    using Along = std::function<ql_err(ql_array *, int)>;
    const std::vector<std::pair<std::string, Along>> along = {
        {"mean", [&](ql_array *o, int d) { return ql_mean(o, empty, d); }},
        {"var", [&](ql_array *o, int d) { return ql_var(o, empty, false, d); }},
        {"stdev", [&](ql_array *o, int d) { return ql_stdev(o, empty, d); }},
        {"mean_weighted",
         [&](ql_array *o, int d) { return ql_mean_weighted(o, empty, wEmpty, d); }},
        {"var_weighted", [&](ql_array *o, int d) { return ql_var_weighted(o, empty, wEmpty, d); }},
    };
    for (const auto &[name, call] : along) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, call(out.out(), 1)) << name << ": " << lastError();
        EXPECT_EQ((std::vector<dim_t>{0, 1, 1, 1}), dimsOf(out)) << name;
        ql_array refused = nullptr;
        EXPECT_EQ(QL_ERR_INVALID_SIZE, call(&refused, 0)) << name;
        EXPECT_EQ(nullptr, refused) << name;
    }
    using Whole = std::function<ql_err(double *)>;
    const std::vector<std::pair<std::string, Whole>> whole = {
        {"mean_all", [&](double *r) { return ql_mean_all(r, nullptr, empty); }},
        {"var_all", [&](double *r) { return ql_var_all(r, nullptr, empty, true); }},
        {"stdev_all", [&](double *r) { return ql_stdev_all(r, nullptr, empty); }},
        {"mean_all_weighted",
         [&](double *r) { return ql_mean_all_weighted(r, nullptr, empty, wEmpty); }},
        {"var_all_weighted",
         [&](double *r) { return ql_var_all_weighted(r, nullptr, empty, wEmpty); }},
    };
    for (const auto &[name, call] : whole) {
        double re = -7;
        EXPECT_EQ(QL_ERR_INVALID_SIZE, call(&re)) << name;
        EXPECT_EQ(-7.0, re) << name;
    }
}

// A weight sum of 0 is refused rather than divided by: along a dimension
// when any line sums to 0, over the whole array when the total does.
TEST(StatisticsWeights, ZeroWeightSumIsRefused) {
    Handle in = hostArray(std::vector<float>{1, 2, 3, 4}, {2, 2});
    Handle oneLine = hostArray(std::vector<float>{1, 2, 1, -1}, {2, 2});
    Handle none = hostArray(std::vector<double>{0, 0, 1, -1}, {2, 2});
    ql_array out = nullptr;
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_mean_weighted(&out, in, oneLine, 0));
    const std::string text = lastError();
    EXPECT_NE(std::string::npos, text.find("weightSumIsNotZero")) << text;
    // The text names the line whose weights sum to 0 (the second column).
    EXPECT_NE(std::string::npos, text.find("the line at (0, 1, 0, 0) along dimension 0")) << text;
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_var_weighted(&out, in, oneLine, 0));
    EXPECT_NE(std::string::npos, lastError().find("sum to 0")) << lastError();
    EXPECT_EQ(nullptr, out);
    Handle fine;
    EXPECT_EQ(QL_SUCCESS, ql_mean_weighted(fine.out(), in, oneLine, 1)) << lastError();
    double re = -7;
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_mean_all_weighted(&re, nullptr, in, none));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_var_all_weighted(&re, nullptr, in, none));
    EXPECT_EQ(-7.0, re);
}

// Argument errors: their codes and the failed condition in the text.
TEST(StatisticsErrors, ArgumentsTypesAndShapes) {
    Handle f = hostArray(std::vector<float>{1, 2, 3, 4}, {2, 2});
    Handle c = hostArray(std::vector<CFloat>{{1, 0}, {2, 0}}, {2});
    Handle ws = hostArray(std::vector<int>{1, 1, 1, 1}, {2, 2});
    Handle wr = hostArray(std::vector<float>{1, 1, 1, 1}, {4});
    double re = 0;
    const std::vector<ErrorCase> cases = {
        {"mean dim -1", [&](ql_array *o) { return ql_mean(o, f, -1); }, QL_ERR_INVALID_ARGUMENT,
         "(dim>=0 && dim<=3)"},
        {"mean dim 4", [&](ql_array *o) { return ql_mean(o, f, 4); }, QL_ERR_INVALID_ARGUMENT,
         "(dim>=0 && dim<=3)"},
        {"var dim 4", [&](ql_array *o) { return ql_var(o, f, true, 4); }, QL_ERR_INVALID_ARGUMENT,
         "(dim>=0 && dim<=3)"},
        {"stdev dim -2", [&](ql_array *o) { return ql_stdev(o, f, -2); }, QL_ERR_INVALID_ARGUMENT,
         "(dim>=0 && dim<=3)"},
        {"var_weighted dim 5", [&](ql_array *o) { return ql_var_weighted(o, f, wr, 5); },
         QL_ERR_INVALID_ARGUMENT, "(dim>=0 && dim<=3)"},
        {"s32 weights", [&](ql_array *o) { return ql_mean_weighted(o, f, ws, 0); },
         QL_ERR_INVALID_ARGUMENT, "(wType==f32 || wType==f64)"},
        {"s32 weights, whole", [&](ql_array *) { return ql_var_all_weighted(&re, nullptr, f, ws); },
         QL_ERR_INVALID_ARGUMENT, "(wType==f32 || wType==f64)"},
        {"weights of other extents", [&](ql_array *o) { return ql_var_weighted(o, f, wr, 0); },
         QL_ERR_INVALID_SIZE, "(wDims==inDims)"},
        {"weights of other extents, whole",
         [&](ql_array *) { return ql_mean_all_weighted(&re, nullptr, f, wr); }, QL_ERR_INVALID_SIZE,
         "(wDims==inDims)"},
        {"stdev of c32", [&](ql_array *o) { return ql_stdev(o, c, 0); }, QL_ERR_UNSUPPORTED_TYPE,
         ""},
        {"stdev_all of c32", [&](ql_array *) { return ql_stdev_all(&re, nullptr, c); },
         QL_ERR_UNSUPPORTED_TYPE, ""},
        {"null out", [&](ql_array *) { return ql_mean(nullptr, f, 0); }, QL_ERR_INVALID_ARGUMENT,
         ""},
        {"null real", [&](ql_array *) { return ql_var_all(nullptr, nullptr, f, true); },
         QL_ERR_INVALID_ARGUMENT, ""},
    };
    expectErrors(cases);
}

}  // namespace
