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
