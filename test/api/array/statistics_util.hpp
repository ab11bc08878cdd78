// Host references of the statistics suite: elements as complex doubles, the
// lines of an array along a dimension, and the mean, variance, median,
// covariance and correlation of such lines computed in double.
#pragma once

#include "api/api_test_util.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace stattest {

using namespace apitest;

// An element, or a statistic, as a complex double.
struct V {
    double re = 0, im = 0;
};

template <typename T>
V toV(const T &x) {
    if constexpr (std::is_same_v<T, CFloat> || std::is_same_v<T, CDouble>) {
        return {double(x.re), double(x.im)};
    } else if constexpr (std::is_same_v<T, Bool8>) {
        return {double(x.v), 0};
    } else {
        return {double(x), 0};
    }
}

template <typename T>
std::vector<V> toVs(const std::vector<T> &xs) {
    std::vector<V> out;
    for (const T &x : xs) out.push_back(toV(x));
    return out;
}

template <typename T>
constexpr bool isComplexHost() {
    return std::is_same_v<T, CFloat> || std::is_same_v<T, CDouble>;
}

// The type of a statistic of an input of type in: f32 for b8, the 8- to
// 32-bit integers and f32; f64 for f64, s64 and u64; complex types keep theirs.
inline ql_dtype statisticType(ql_dtype in) {
    switch (in) {
        case f64:
        case s64:
        case u64:
            return f64;
        case c32:
        case c64:
            return in;
        default:
            return f32;
    }
}

// The elements of a floating or complex array read back as V.
inline std::vector<V> readAsV(ql_array arr) {
    ql_dtype type = f32;
    EXPECT_EQ(QL_SUCCESS, ql_get_type(&type, arr));
    switch (type) {
        case f32:
            return toVs(readBack<float>(arr));
        case f64:
            return toVs(readBack<double>(arr));
        case c32:
            return toVs(readBack<CFloat>(arr));
        case c64:
            return toVs(readBack<CDouble>(arr));
        default:
            ADD_FAILURE() << "unexpected result type " << int(type);
            return {};
    }
}

// Whether got is want within the precision of a result of type type (NaN
// matches NaN, infinities match exactly).
inline bool near(double want, double got, ql_dtype type) {
    if (std::isnan(want) || std::isnan(got)) return std::isnan(want) && std::isnan(got);
    if (std::isinf(want) || std::isinf(got)) return want == got;
    const bool single = type == f32 || type == c32;
    const double tol = single ? 4e-6 : 1e-12;
    return std::fabs(want - got) <= tol * std::max(1.0, std::fabs(want));
}

inline void expectNear(const V &want, const V &got, ql_dtype type, const std::string &what) {
    EXPECT_TRUE(near(want.re, got.re, type) && near(want.im, got.im, type))
        << what << ": want (" << want.re << "," << want.im << "), got (" << got.re << "," << got.im
        << ")";
}

inline void expectAllNear(const std::vector<V> &want, ql_array got, ql_dtype type,
                          const std::string &what) {
    const std::vector<V> values = readAsV(got);
    ASSERT_EQ(want.size(), values.size()) << what;
    for (size_t i = 0; i < want.size(); i++) {
        expectNear(want[i], values[i], type, what + " at " + std::to_string(i));
        if (::testing::Test::HasFailure()) return;
    }
}

// An empty array of type and dims.
inline Handle emptyOf(ql_dtype type, std::vector<dim_t> dims) {
    Handle h;
    EXPECT_EQ(QL_SUCCESS, ql_create_handle(h.out(), unsigned(dims.size()), dims.data(), type));
    return h;
}

// A call that must fail with code, write no handle and name text (the failed
// condition) in the last-error text.
struct ErrorCase {
    std::string name;
    std::function<ql_err(ql_array *)> call;
    ql_err code;
    std::string text;
};

inline void expectErrors(const std::vector<ErrorCase> &cases) {
    for (const ErrorCase &k : cases) {
        ql_array out = nullptr;
        EXPECT_EQ(k.code, k.call(&out)) << k.name;
        EXPECT_EQ(nullptr, out) << k.name;
        EXPECT_NE(std::string::npos, lastError().find(k.text)) << k.name << ": " << lastError();
    }
}

inline std::vector<dim_t> reducedDims(std::vector<dim_t> dims, int dim) {
    dims.resize(4, 1);
    dims[size_t(dim)] = 1;
    return dims;
}

inline std::string shapeText(const std::vector<dim_t> &dims) {
    std::string s;
    for (dim_t d : dims) s += (s.empty() ? "" : "x") + std::to_string(d);
    return s;
}

// The lines along dim of values laid out densely in dims, in the order of
// the reduced result's elements.
inline std::vector<std::vector<V>> linesAlong(const std::vector<V> &vals, std::vector<dim_t> dims,
                                              int dim) {
    dims.resize(4, 1);
    const std::vector<dim_t> odims = reducedDims(dims, dim);
    const dim_t st[4] = {1, dims[0], dims[0] * dims[1], dims[0] * dims[1] * dims[2]};
    std::vector<std::vector<V>> out;
    for (dim_t l = 0; l < odims[3]; l++)
        for (dim_t k = 0; k < odims[2]; k++)
            for (dim_t j = 0; j < odims[1]; j++)
                for (dim_t i = 0; i < odims[0]; i++) {
                    const dim_t base = i * st[0] + j * st[1] + k * st[2] + l * st[3];
                    std::vector<V> line;
                    for (dim_t p = 0; p < dims[size_t(dim)]; p++)
                        line.push_back(vals[size_t(base + p * st[dim])]);
                    out.push_back(line);
                }
    return out;
}

// The weighted mean sum(x w) / sum(w); all weights 1 give the plain mean.
inline V mean(const std::vector<V> &xs, const std::vector<V> &ws = {}) {
    V sum;
    double wsum = 0;
    for (size_t i = 0; i < xs.size(); i++) {
        const double w = ws.empty() ? 1 : ws[i].re;
        sum.re += xs[i].re * w;
        sum.im += xs[i].im * w;
        wsum += w;
    }
    return {sum.re / wsum, sum.im / wsum};
}

// The sum of w |x - mean|^2 divided by divisor (real, imaginary part 0).
inline double squaredDeviations(const std::vector<V> &xs, const std::vector<V> &ws = {}) {
    const V m = mean(xs, ws);
    double sum = 0;
    for (size_t i = 0; i < xs.size(); i++) {
        const double w = ws.empty() ? 1 : ws[i].re;
        const double re = xs[i].re - m.re, im = xs[i].im - m.im;
        sum += w * (re * re + im * im);
    }
    return sum;
}

inline V variance(const std::vector<V> &xs, bool isbiased) {
    const double n = double(xs.size());
    return {squaredDeviations(xs) / (isbiased ? n : n - 1), 0};
}

inline V weightedVariance(const std::vector<V> &xs, const std::vector<V> &ws) {
    double wsum = 0;
    for (const V &w : ws) wsum += w.re;
    return {squaredDeviations(xs, ws) / wsum, 0};
}

inline V stdev(const std::vector<V> &xs) { return {std::sqrt(variance(xs, true).re), 0}; }

// The middle value, or the mean of the two middle values; NaN sorts last.
inline V median(std::vector<V> xs) {
    std::stable_sort(xs.begin(), xs.end(), [](const V &a, const V &b) {
        if (std::isnan(a.re)) return false;
        return std::isnan(b.re) || a.re < b.re;
    });
    const size_t n = xs.size();
    if (n % 2) return xs[n / 2];
    return {xs[n / 2 - 1].re / 2 + xs[n / 2].re / 2, 0};
}

inline V covariance(const std::vector<V> &xs, const std::vector<V> &ys, bool isbiased) {
    const double mx = mean(xs).re, my = mean(ys).re;
    double sum = 0;
    for (size_t i = 0; i < xs.size(); i++) sum += (xs[i].re - mx) * (ys[i].re - my);
    const double n = double(xs.size());
    return {sum / (isbiased ? n : n - 1), 0};
}

inline V correlation(const std::vector<V> &xs, const std::vector<V> &ys) {
    return {covariance(xs, ys, true).re / std::sqrt(variance(xs, true).re * variance(ys, true).re),
            0};
}

// A running sum in long double with the rounding error of each addition
// kept beside it (Neumaier's), for references over long lines: a plain long
// double sum of 309 000 squared deviations drifts by three units in the
// last place of a double.
struct ExactSum {
    long double sum = 0, error = 0;
    void add(long double x) {
        const long double t = sum + x;
        error += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
        sum = t;
    }
    long double value() const { return sum + error; }
};

// The exact sum of w |x - m|^2 over a line about its weighted mean m (all
// weights 1 where ws is empty), less what m's own rounding adds to it (the
// squared sum of the weighted deviations over the weights' sum), and that
// sum of the weights.
struct ExactSquares {
    long double squares, weights;
};

inline ExactSquares exactSquares(const std::vector<V> &line, const std::vector<V> &ws = {}) {
    const auto weight = [&](size_t i) -> long double { return ws.empty() ? 1 : ws[i].re; };
    ExactSum re, im, wsum;
    for (size_t i = 0; i < line.size(); i++) {
        re.add(line[i].re * weight(i));
        im.add(line[i].im * weight(i));
        wsum.add(weight(i));
    }
    const long double total = wsum.value();
    const long double mre = re.value() / total, mim = im.value() / total;
    ExactSum squares, dre, dim;
    for (size_t i = 0; i < line.size(); i++) {
        const long double a = line[i].re - mre, b = line[i].im - mim, w = weight(i);
        squares.add(w * a * a);
        squares.add(w * b * b);
        dre.add(w * a);
        dim.add(w * b);
    }
    const long double excess = (dre.value() * dre.value() + dim.value() * dim.value()) / total;
    return {squares.value() - excess, total};
}

// The exact variance of a line, over n (isbiased) or n - 1.
inline long double exactLineVariance(const std::vector<V> &line, bool isbiased) {
    const long double n = static_cast<long double>(line.size());
    return exactSquares(line).squares / (isbiased ? n : n - 1);
}

// The exact weighted variance of a line: over the sum of the weights.
inline long double exactWeightedVariance(const std::vector<V> &line, const std::vector<V> &ws) {
    const ExactSquares e = exactSquares(line, ws);
    return e.squares / e.weights;
}

// How many units in the last place of R got lies from want.
template <typename R>
double ulpsOff(double got, long double want) {
    const R rounded = R(want);
    const double ulp =
        double(std::nextafter(rounded, std::numeric_limits<R>::infinity()) - rounded);
    return double(std::fabs(static_cast<long double>(got) - want)) / ulp;
}

// The bound docs/architecture.md states for a variance over n values, in
// units of the result type's rounding u (2^-24 or 2^-53): the GPU forms'
// and the CUDA backend's trees add a rounding at each of their levels.
inline double treeVarianceBound(dim_t n, bool /*complex*/) {
    return 6 + std::ceil(std::log2(static_cast<double>(std::max<dim_t>(n, 1))));
}

// The variances (biased and sample), whole-array variances and, for real
// data, standard deviations of data of each floating and complex type,
// against the exact ones of the data as the type holds them: within
// bound(n, complex) u of the variance, half that and one rounding more of a
// standard deviation. The data: values on both sides of 0, values far above
// their spread (1e4 plus fractions) and small whole numbers; lines of two to
// five positions along each dimension, long lines taken in several blocks
// along each dimension, a strided view and a pending expression.
inline void expectVariancesWithin(const std::function<double(dim_t, bool)> &bound,
                                  const std::string &forms) {
    const auto dataOf = [](size_t n, int kind, auto tag) {
        using T = decltype(tag);
        std::vector<T> v(n);
        for (size_t k = 0; k < n; k++) {
            const double f = 0.618034 * double(k);
            const double x = kind == 0   ? 3 * std::sin(0.7 * double(k)) + 0.001 * double(k % 97)
                             : kind == 1 ? 1e4 + (f - std::floor(f))
                                         : double((k * 37 + (k * k) % 13) % 50);
            if constexpr (std::is_same_v<T, CFloat> || std::is_same_v<T, CDouble>) {
                using R = decltype(tag.re);
                v[k] = T{R(x), R(std::cos(double(k)) - 0.5 * x)};
            } else {
                v[k] = T(x);
            }
        }
        return v;
    };
    const struct {
        std::vector<dim_t> dims;
        int dim;
    } shapes[] = {{{2, 3, 4, 5}, 0}, {{2, 3, 4, 5}, 1}, {{2, 3, 4, 5}, 2},
                  {{2, 3, 4, 5}, 3}, {{100003}, 0},     {{20001, 3}, 0},
                  {{1030, 300}, 1},  {{3, 2, 5000}, 2}, {{2, 1, 1, 70000}, 3}};
    const auto check = [&](auto tag, const char *type) {
        using T = decltype(tag);
        constexpr bool complex = std::is_same_v<T, CFloat> || std::is_same_v<T, CDouble>;
        constexpr bool single = std::is_same_v<T, float> || std::is_same_v<T, CFloat>;
        const double u = single ? std::ldexp(1.0, -24) : std::ldexp(1.0, -53);
        const auto expectWithin = [&](double got, long double want, dim_t n, bool root,
                                      const std::string &what) {
            const double units = root ? bound(n, complex) / 2 + 1 : bound(n, complex);
            const long double off = std::fabs(static_cast<long double>(got) - want);
            EXPECT_LE(static_cast<double>(off / (want * u)), units)
                << forms << ", " << type << ", " << what << ": got " << got << ", want "
                << static_cast<double>(want);
        };
        // Every statistic of in, whose lines along dim are those of vals laid
        // out in dims.
        const auto expectAll = [&](ql_array in, const std::vector<V> &vals,
                                   const std::vector<dim_t> &dims, int dim,
                                   const std::string &what) {
            const std::vector<std::vector<V>> lines = linesAlong(vals, dims, dim);
            const dim_t n = dim_t(lines[0].size()), all = dim_t(vals.size());
            for (bool biased : {true, false}) {
                const std::string kind = biased ? "biased " : "sample ";
                Handle out;
                ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), in, biased, dim)) << lastError();
                const std::vector<V> got = readAsV(out);
                for (size_t i = 0; i < lines.size(); i++)
                    expectWithin(got[i].re, exactLineVariance(lines[i], biased), n, false,
                                 kind + "variance of " + what + ", line " + std::to_string(i));
                double re = 0, im = 0;
                ASSERT_EQ(QL_SUCCESS, ql_var_all(&re, &im, in, biased)) << lastError();
                expectWithin(re, exactLineVariance(vals, biased), all, false,
                             kind + "var_all of " + what);
            }
            if constexpr (!complex) {
                Handle out;
                ASSERT_EQ(QL_SUCCESS, ql_stdev(out.out(), in, dim)) << lastError();
                const std::vector<V> got = readAsV(out);
                for (size_t i = 0; i < lines.size(); i++)
                    expectWithin(got[i].re, std::sqrt(exactLineVariance(lines[i], true)), n, true,
                                 "stdev of " + what + ", line " + std::to_string(i));
                double re = 0;
                ASSERT_EQ(QL_SUCCESS, ql_stdev_all(&re, nullptr, in)) << lastError();
                expectWithin(re, std::sqrt(exactLineVariance(vals, true)), all, true,
                             "stdev_all of " + what);
            }
        };
        for (int kind = 0; kind < 3; kind++) {
            const std::string data = kind == 0   ? "signed data"
                                     : kind == 1 ? "offset data"
                                                 : "whole numbers";
            for (const auto &s : shapes) {
                dim_t n = 1;
                for (dim_t d : s.dims) n *= d;
                const std::vector<T> values = dataOf(size_t(n), kind, tag);
                Handle in = hostArray(values, s.dims);
                expectAll(in, toVs(values), s.dims, s.dim,
                          data + " " + shapeText(s.dims) + " along " + std::to_string(s.dim));
                if (::testing::Test::HasFailure()) return;
            }
            // Every second element of a long line, and the same line as a
            // pending expression (the data plus 0).
            const std::vector<T> values = dataOf(200001, kind, tag);
            Handle parent = hostArray(values, {dim_t(values.size())});
            Handle view = viewOf<T>(parent, {{1, double(values.size() - 1), 2}});
            const std::vector<V> taken = readAsV(view);
            expectAll(view, taken, {dim_t(taken.size())}, 0, data + ", a strided view");
            Handle zero, pending;
            const dim_t length = dim_t(values.size());
            ASSERT_EQ(QL_SUCCESS, ql_constant(zero.out(), 0, 1, &length, dtypeOf<T>()));
            ASSERT_EQ(QL_SUCCESS, ql_add(pending.out(), parent, zero, false));
            expectAll(pending, toVs(values), {length}, 0, data + ", a pending expression");
            if (::testing::Test::HasFailure()) return;
        }
    };
    check(float(), "f32");
    check(double(), "f64");
    check(CFloat(), "c32");
    check(CDouble(), "c64");
}

// The reference of stat applied to each line along dim.
template <typename Stat>
std::vector<V> alongLines(const std::vector<V> &vals, const std::vector<dim_t> &dims, int dim,
                          Stat &&stat) {
    std::vector<V> out;
    for (const std::vector<V> &line : linesAlong(vals, dims, dim)) out.push_back(stat(line));
    return out;
}

// Elements for statistics: small integers with some spread (and an
// imaginary part for complex types; 0 and 1 for b8).
template <typename T>
std::vector<T> statData(size_t n, int seed = 0) {
    std::vector<T> out(n);
    for (size_t i = 0; i < n; i++) {
        const int k = int((i * 37 + size_t(seed) * 11 + (i * i) % 13) % 50);
        if constexpr (std::is_same_v<T, CFloat>)
            out[i] = CFloat{float(k), float(k % 7) - 3};
        else if constexpr (std::is_same_v<T, CDouble>)
            out[i] = CDouble{double(k), double(k % 7) - 3};
        else if constexpr (std::is_same_v<T, Bool8>)
            out[i] = Bool8{static_cast<unsigned char>(k % 3 == 0)};
        else
            out[i] = static_cast<T>(k);
    }
    return out;
}

// Positive weights of type W.
template <typename W>
std::vector<W> weightData(size_t n) {
    std::vector<W> out(n);
    for (size_t i = 0; i < n; i++) out[i] = W(1 + (i * 5) % 4) / W(2);
    return out;
}

}  // namespace stattest
