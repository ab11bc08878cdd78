// The sampling rules of image/sampling.h for CUDA device code, and the
// arithmetic of each element type in a bilinear blend: integer samples are
// blended in single precision and truncated toward zero (saturating, as the
// device converts), double ones in double precision, complex ones part by
// part with real weights; a blend is kept within its samples (a complex one
// where they are all equal), and a sample of weight 0 takes no part.
#pragma once

#include <Param.hpp>
#include <types.hpp>

#include <ql/defines.h>

#include <type_traits>

#define QL_SAMPLE_FN static __device__ __forceinline__
#define QL_SAMPLE_LONG long long
#define QL_MATRIX_SRC const
#define QL_FLOORF(x) floorf(x)
#define QL_ROUNDF(x) roundf(x)
#define QL_FMUL(a, b) __fmul_rn((a), (b))
#define QL_FADD(a, b) __fadd_rn((a), (b))
#define QL_FDIV(a, b) __fdiv_rn((a), (b))
#include <image/sampling.h>

namespace cuda {
namespace kernel {

// V the type of weighted samples and their sum, W that of the weights.
template <typename T>
struct Blend {
    using W = float;
    using V = float;
    static __device__ __forceinline__ V load(T v) { return static_cast<float>(v); }
    static __device__ __forceinline__ V scale(W w, V v) { return w * v; }
    static __device__ __forceinline__ V add(V a, V b) { return a + b; }
    static __device__ __forceinline__ V divide(V v, W w) { return v / w; }
    static __device__ __forceinline__ V none() { return 0.0f; }
};

template <typename T>
__device__ __forceinline__ T storeBlend(typename Blend<T>::V v);

// The range of the samples of T a real blend takes, and the blend (of type
// V) stored as T and kept within it (QL_BLEND_KEPT of image/sampling.h), so
// that equal samples give themselves: an integer blend after its
// conversion, in T, where the single-precision blend cannot hold every
// integer of the wider types. At least one sample is taken before keep.
template <typename T>
struct BlendRange {
    using V = typename Blend<T>::V;
    T lo{}, hi{}, sum{};  // sum is NaN where a sample is
    bool taken = false;
    __device__ __forceinline__ void take(T p) {
        lo = taken ? QL_BLEND_LOWER(lo, p) : p;
        hi = taken ? QL_BLEND_UPPER(hi, p) : p;
        if constexpr (!std::is_integral<T>::value) sum = taken ? sum + p : p;
        taken = true;
    }
    __device__ __forceinline__ T keep(V v) const {
        if constexpr (std::is_integral<T>::value) {
            const T stored = storeBlend<T>(v);
            return QL_BLEND_WITHIN(stored, lo, hi);
        } else {
            return storeBlend<T>(QL_BLEND_KEPT(v, V(lo), V(hi), V(sum)));
        }
    }
};

// Integers: the quotient truncated toward zero to 32 bits (narrow types keep
// the low bits) or to 64 bits.
template <>
__device__ __forceinline__ char storeBlend<char>(float v) {
    return static_cast<char>(__float2int_rz(v));
}
template <>
__device__ __forceinline__ unsigned char storeBlend<unsigned char>(float v) {
    return static_cast<unsigned char>(__float2uint_rz(v));
}
template <>
__device__ __forceinline__ short storeBlend<short>(float v) {
    return static_cast<short>(__float2int_rz(v));
}
template <>
__device__ __forceinline__ unsigned short storeBlend<unsigned short>(float v) {
    return static_cast<unsigned short>(__float2uint_rz(v));
}
template <>
__device__ __forceinline__ int storeBlend<int>(float v) {
    return __float2int_rz(v);
}
template <>
__device__ __forceinline__ unsigned storeBlend<unsigned>(float v) {
    return __float2uint_rz(v);
}
template <>
__device__ __forceinline__ intl storeBlend<intl>(float v) {
    return __float2ll_rz(v);
}
template <>
__device__ __forceinline__ uintl storeBlend<uintl>(float v) {
    return __float2ull_rz(v);
}
template <>
__device__ __forceinline__ float storeBlend<float>(float v) {
    return v;
}

template <>
struct Blend<double> {
    using W = double;
    using V = double;
    static __device__ __forceinline__ V load(double v) { return v; }
    static __device__ __forceinline__ V scale(W w, V v) { return w * v; }
    static __device__ __forceinline__ V add(V a, V b) { return a + b; }
    static __device__ __forceinline__ V divide(V v, W w) { return v / w; }
    static __device__ __forceinline__ V none() { return 0.0; }
};
template <>
__device__ __forceinline__ double storeBlend<double>(double v) {
    return v;
}

template <typename C, typename R>
struct ComplexBlend {
    using W = R;
    using V = C;
    static __device__ __forceinline__ V load(C v) { return v; }
    static __device__ __forceinline__ V scale(W w, V v) {
        V r;
        r.x = w * v.x;
        r.y = w * v.y;
        return r;
    }
    static __device__ __forceinline__ V add(V a, V b) {
        V r;
        r.x = a.x + b.x;
        r.y = a.y + b.y;
        return r;
    }
    static __device__ __forceinline__ V divide(V v, W w) {
        V r;
        r.x = v.x / w;
        r.y = v.y / w;
        return r;
    }
    static __device__ __forceinline__ V none() {
        V r;
        r.x = 0;
        r.y = 0;
        return r;
    }
};
template <>
struct Blend<cfloat> : ComplexBlend<cfloat, float> {};
template <>
struct Blend<cdouble> : ComplexBlend<cdouble, double> {};

// Complex blends have no order: a blend whose samples all equal the first
// is that sample (QL_BLEND_SAME of image/sampling.h), any other is kept as
// it is.
template <typename C>
struct ComplexBlendRange {
    C first{};
    bool same = false, taken = false;
    __device__ __forceinline__ void take(C p) {
        same = taken ? same && QL_BLEND_SAME(first, p) : QL_BLEND_SAME(p, p);
        if (!taken) first = p;
        taken = true;
    }
    __device__ __forceinline__ C keep(C v) const { return same ? first : v; }
};
template <>
struct BlendRange<cfloat> : ComplexBlendRange<cfloat> {};
template <>
struct BlendRange<cdouble> : ComplexBlendRange<cdouble> {};
template <>
__device__ __forceinline__ cfloat storeBlend<cfloat>(cfloat v) {
    return v;
}
template <>
__device__ __forceinline__ cdouble storeBlend<cdouble>(cdouble v) {
    return v;
}

// The term of sample v of weight w in a blend: none for a weight of 0,
// which takes no part (QL_BLEND_TERM of image/sampling.h).
template <typename B>
__device__ __forceinline__ typename B::V weighted(typename B::W w, typename B::V v) {
    return w == 0 ? B::none() : B::scale(w, v);
}

template <typename T>
__device__ __forceinline__ T zeroOf() {
    T z{};
    return z;
}

// Pixel (x, y) of the n images of an image set (images stride[2] apart in
// both arrays; the pointers at the set's first image), sampled at the
// position that matrix m gives, with the method's rule; zero outside.
template <typename T, ql_interp_type method>
__device__ __forceinline__ void samplePixel(T *optr, const Param<T> &out, const T *iptr,
                                            const CParam<T> &in, const float *m, int x, int y,
                                            int n, bool perspective) {
    const ql_point p = ql_map_position(m, perspective ? 1 : 0, x, y);
    const dim_t o = dim_t(y) * out.strides[1] + x;
    if (method == QL_INTERP_BILINEAR) {
        using B = Blend<T>;
        using W = typename B::W;
        const ql_bilinear_cell c = ql_bilinear_at(p.x, p.y, in.dims[0], in.dims[1]);
        QL_CELL_WEIGHTS(W, c, w00, w01, w10, w11, wsum);
        const int taken = QL_CELL_TAKEN(c.flags, w00, w01, w10, w11);
        const dim_t i = dim_t(c.y) * in.strides[1] + c.x;
        for (int k = 0; k < n; ++k) {
            const T *src = iptr + dim_t(k) * in.strides[2];
            T value = zeroOf<T>();
            if (taken) {
                using V = typename B::V;
                V v = B::none();
                BlendRange<T> range;
                const auto blend = [&](W w, const T &sample) {
                    v = B::add(v, B::scale(w, B::load(sample)));
                    range.take(sample);
                };
                if (taken & QL_CELL_00) blend(w00, src[i]);
                if (taken & QL_CELL_10) blend(w10, src[i + in.strides[1]]);
                if (taken & QL_CELL_01) blend(w01, src[i + 1]);
                if (taken & QL_CELL_11) blend(w11, src[i + in.strides[1] + 1]);
                value = range.keep(B::divide(v, wsum));
            }
            optr[o + dim_t(k) * out.strides[2]] = value;
        }
        return;
    }
    const int xi = method == QL_INTERP_NEAREST ? ql_nearest_index(p.x, in.dims[0])
                                               : ql_lower_index(p.x, in.dims[0]);
    const int yi = method == QL_INTERP_NEAREST ? ql_nearest_index(p.y, in.dims[1])
                                               : ql_lower_index(p.y, in.dims[1]);
    const bool inside = xi >= 0 && yi >= 0;
    const dim_t i = dim_t(yi) * in.strides[1] + xi;
    for (int k = 0; k < n; ++k)
        optr[o + dim_t(k) * out.strides[2]] =
            inside ? iptr[i + dim_t(k) * in.strides[2]] : zeroOf<T>();
}

}  // namespace kernel
}  // namespace cuda
