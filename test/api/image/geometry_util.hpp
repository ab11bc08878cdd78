// Host references of the geometric image transforms: the blend arithmetic of
// each element type (a real blend kept within its samples), resize, and
// sampling under a matrix (the rules of
// image/sampling.h, which test/core checks on their own), over images stored
// densely as planes of w x h.
#pragma once

#include "../api_test_util.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#define QL_SAMPLE_FN inline
#define QL_SAMPLE_LONG long long
#define QL_MATRIX_SRC const
#define QL_FLOORF(x) std::floor(x)
#define QL_ROUNDF(x) std::round(x)
#define QL_FMUL(a, b) ((a) * (b))
#define QL_FADD(a, b) ((a) + (b))
#define QL_FDIV(a, b) ((a) / (b))
#include <image/sampling.h>
#include <image/transform_plan.hpp>

namespace geomtest {

using namespace apitest;

// A float quotient truncated toward zero into I, saturating (NaN gives 0), as
// the devices convert.
template <typename I>
I truncateInto(double v) {
    if (std::isnan(v)) return 0;
    const double t = std::trunc(v);
    if (t <= double(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    if (t >= double(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    return static_cast<I>(t);
}

// W the weight type, V a blend value (two parts; the second unused for reals).
template <typename T>
struct HostBlend {
    using W = float;
    static void load(const T &v, W &re, W &im) {
        re = static_cast<W>(v);
        im = 0;
    }
    static T store(W re, W) {
        if constexpr (std::is_floating_point<T>::value) {
            return static_cast<T>(re);
        } else if constexpr (sizeof(T) < 4) {
            // Narrow types through 32 bits, keeping the low bits.
            if constexpr (std::is_signed<T>::value)
                return static_cast<T>(truncateInto<int32_t>(re));
            else
                return static_cast<T>(truncateInto<uint32_t>(re));
        } else {
            return truncateInto<T>(re);
        }
    }
};
template <>
struct HostBlend<double> {
    using W = double;
    static void load(double v, W &re, W &im) {
        re = v;
        im = 0;
    }
    static double store(W re, W) { return re; }
};
template <>
struct HostBlend<Bool8> {
    using W = float;
    static void load(Bool8 v, W &re, W &im) {
        re = static_cast<float>(static_cast<signed char>(v.v));
        im = 0;
    }
    static Bool8 store(W re, W) {
        return Bool8{static_cast<unsigned char>(truncateInto<int32_t>(re))};
    }
};
template <>
struct HostBlend<CFloat> {
    using W = float;
    static void load(const CFloat &v, W &re, W &im) {
        re = v.re;
        im = v.im;
    }
    static CFloat store(W re, W im) { return CFloat{re, im}; }
};
template <>
struct HostBlend<CDouble> {
    using W = double;
    static void load(const CDouble &v, W &re, W &im) {
        re = v.re;
        im = v.im;
    }
    static CDouble store(W re, W im) { return CDouble{re, im}; }
};

// Whether T's blends are kept within their samples (every real type).
template <typename T>
constexpr bool keptWithin() {
    return !std::is_same<T, CFloat>::value && !std::is_same<T, CDouble>::value;
}

// The range of the samples of a blend (their real parts), and a blend moved
// into it where it lies outside; NaN samples take no part, and a NaN blend
// stays NaN.
template <typename W>
struct SampleRange {
    W lo = std::numeric_limits<W>::infinity(), hi = -std::numeric_limits<W>::infinity();
    void take(W p) {
        if (p < lo) lo = p;
        if (p > hi) hi = p;
    }
    W keep(W v) const { return v < lo ? lo : (v > hi ? hi : v); }
};

template <typename T>
T zeroOf() {
    T z;
    std::memset(static_cast<void *>(&z), 0, sizeof(T));
    return z;
}

// A stack of planes.
template <typename T>
struct Image {
    dim_t w = 0, h = 0, n = 0;
    std::vector<T> data;
    const T &at(dim_t x, dim_t y, dim_t k) const { return data[size_t((k * h + y) * w + x)]; }
};

template <typename T>
Image<T> makeImage(dim_t w, dim_t h, dim_t n, int seed = 0) {
    Image<T> img{w, h, n, sequence<T>(size_t(w * h * n), seed)};
    return img;
}

// Pixel (x, y) of plane k sampled under matrix m (output pixel to input
// position) by method.
template <typename T>
T sampleAt(const Image<T> &in, dim_t k, const float *m, bool perspective, ql_interp_type method,
           int x, int y) {
    const ql_point p = ql_map_position(m, perspective ? 1 : 0, x, y);
    if (method != QL_INTERP_BILINEAR) {
        const int xi =
            method == QL_INTERP_NEAREST ? ql_nearest_index(p.x, in.w) : ql_lower_index(p.x, in.w);
        const int yi =
            method == QL_INTERP_NEAREST ? ql_nearest_index(p.y, in.h) : ql_lower_index(p.y, in.h);
        return xi >= 0 && yi >= 0 ? in.at(xi, yi, k) : zeroOf<T>();
    }
    using B = HostBlend<T>;
    using W = typename B::W;
    const ql_bilinear_cell c = ql_bilinear_at(p.x, p.y, in.w, in.h);
    if (!c.flags) return zeroOf<T>();
    QL_CELL_WEIGHTS(W, c, w00, w01, w10, w11, wsum);
    W re = 0, im = 0;
    SampleRange<W> range;
    const auto add = [&](int flag, W wt, int dx, int dy) {
        if (!(c.flags & flag)) return;
        W r, i;
        B::load(in.at(c.x + dx, c.y + dy, k), r, i);
        re += wt * r;
        im += wt * i;
        range.take(r);
    };
    add(QL_CELL_00, w00, 0, 0);
    add(QL_CELL_10, w10, 0, 1);
    add(QL_CELL_01, w01, 1, 0);
    add(QL_CELL_11, w11, 1, 1);
    re /= wsum;
    if (keptWithin<T>()) re = range.keep(re);
    return B::store(re, im / wsum);
}

// Every plane of in under every matrix (L floats each), into planes of
// ow x oh: plane t * in.n + k is plane k under matrix t.
template <typename T>
Image<T> transformRef(const Image<T> &in, const std::vector<float> &mats, bool perspective,
                      bool inverse, ql_interp_type method, dim_t ow, dim_t oh) {
    const size_t len = perspective ? 9 : 6, count = mats.size() / len;
    Image<T> out{ow, oh, in.n * dim_t(count), {}};
    for (size_t t = 0; t < count; ++t) {
        float m[9];
        if (inverse)
            for (size_t i = 0; i < len; ++i) m[i] = mats[t * len + i];
        else
            ql_invert_transform(m, &mats[t * len], perspective ? 1 : 0);
        for (dim_t k = 0; k < in.n; ++k)
            for (int y = 0; y < oh; ++y)
                for (int x = 0; x < ow; ++x)
                    out.data.push_back(sampleAt(in, k, m, perspective, method, x, y));
    }
    return out;
}

template <typename T>
Image<T> resizeRef(const Image<T> &in, dim_t ow, dim_t oh, ql_interp_type method) {
    Image<T> out{ow, oh, in.n, {}};
    const float xf = float(in.w) / float(ow), yf = float(in.h) / float(oh);
    using B = HostBlend<T>;
    using W = typename B::W;
    for (dim_t k = 0; k < in.n; ++k)
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x) {
                if (method == QL_INTERP_BILINEAR) {
                    const ql_resize_axis ax = ql_resize_bilinear_axis(x, xf, in.w);
                    const ql_resize_axis ay = ql_resize_bilinear_axis(y, yf, in.h);
                    const float a = ay.frac, b = ax.frac;
                    const W ws[4] = {W((1.0f - a) * (1.0f - b)), W(a * (1.0f - b)),
                                     W((1.0f - a) * b), W(a * b)};
                    const T *ps[4] = {&in.at(ax.i0, ay.i0, k), &in.at(ax.i0, ay.i1, k),
                                      &in.at(ax.i1, ay.i0, k), &in.at(ax.i1, ay.i1, k)};
                    W re = 0, im = 0;
                    SampleRange<W> range;
                    for (int i = 0; i < 4; ++i) {
                        W r, m;
                        B::load(*ps[i], r, m);
                        re = re + ws[i] * r;
                        im = im + ws[i] * m;
                        range.take(r);
                    }
                    if (keptWithin<T>()) re = range.keep(re);
                    out.data.push_back(B::store(re, im));
                } else {
                    const int ix = method == QL_INTERP_NEAREST ? ql_resize_nearest(x, xf, in.w)
                                                               : ql_resize_lower(x, xf, in.w);
                    const int iy = method == QL_INTERP_NEAREST ? ql_resize_nearest(y, yf, in.h)
                                                               : ql_resize_lower(y, yf, in.h);
                    out.data.push_back(in.at(ix, iy, k));
                }
            }
    return out;
}

// Whether got matches want: exactly, or for bilinear blends within a
// tolerance (floating types) or one unit (integers, whose truncation can
// fall either side of a whole number).
template <typename T>
double distance(const T &a, const T &b) {
    if constexpr (std::is_same<T, CFloat>::value || std::is_same<T, CDouble>::value)
        return std::abs(double(a.re) - double(b.re)) + std::abs(double(a.im) - double(b.im));
    else if constexpr (std::is_same<T, Bool8>::value)
        return std::abs(double(a.v) - double(b.v));
    else
        return std::abs(double(a) - double(b));
}

template <typename T>
void expectImage(const std::vector<T> &want, const std::vector<T> &got, bool blend,
                 const std::string &what) {
    ASSERT_EQ(want.size(), got.size()) << what;
    size_t bad = 0;
    for (size_t i = 0; i < want.size() && bad < 5; ++i) {
        const double d = distance(want[i], got[i]);
        const bool ok = blend ? d <= 1e-3 * (1 + distance(want[i], zeroOf<T>())) : d == 0;
        if (!ok) {
            ++bad;
            ADD_FAILURE() << what << ": element " << i << " want " << want[i] << " got " << got[i];
        }
    }
}

// An array of dims without elements (an extent of 0).
inline Handle emptyOf(ql_dtype type, std::vector<dim_t> dims) {
    Handle h;
    EXPECT_EQ(QL_SUCCESS, ql_create_handle(h.out(), unsigned(dims.size()), dims.data(), type));
    return h;
}

inline const char *methodName(ql_interp_type m) {
    return m == QL_INTERP_NEAREST ? "nearest" : m == QL_INTERP_BILINEAR ? "bilinear" : "lower";
}

// The methods a type is tested with: all three for a few types, one each for
// the rest, so that the OpenCL suite builds a modest number of programs.
template <typename T>
std::vector<ql_interp_type> methodsFor() {
    if (std::is_same<T, float>::value || std::is_same<T, unsigned char>::value ||
        std::is_same<T, CFloat>::value || std::is_same<T, double>::value)
        return {QL_INTERP_NEAREST, QL_INTERP_BILINEAR, QL_INTERP_LOWER};
    const ql_interp_type cycle[] = {QL_INTERP_BILINEAR, QL_INTERP_NEAREST, QL_INTERP_LOWER};
    return {cycle[int(dtypeOf<T>()) % 3]};
}

}  // namespace geomtest
