// The per-type arithmetic of the convolution kernels: the zero of a type,
// one tap added to a sum (a fused multiply-add for real sums, the complex
// product for complex ones) and the conversion of a finished sum to the
// output type (integers truncated toward zero and limited to their type's
// range, NaN to 0, as the OpenCL library's saturating conversion does; the
// spatial sums by the integer rule of signal/convolve_rules.h, which the
// frequency road follows too).
#pragma once

#include <types.hpp>

#include <cuda_runtime.h>

#include <cmath>
#include <type_traits>

#define QL_CONV_FN static __device__ __forceinline__
#include <signal/convolve_rules.h>

namespace cuda {
namespace kernel {
namespace conv {

template <typename T>
__device__ __forceinline__ T zero() {
    return T(0);
}
template <>
__device__ __forceinline__ cfloat zero<cfloat>() {
    return make_float2(0.0f, 0.0f);
}
template <>
__device__ __forceinline__ cdouble zero<cdouble>() {
    return make_double2(0.0, 0.0);
}

__device__ __forceinline__ float mad(float acc, float tap, float v) { return fmaf(tap, v, acc); }
__device__ __forceinline__ double mad(double acc, double tap, double v) { return fma(tap, v, acc); }
__device__ __forceinline__ cfloat mad(cfloat acc, cfloat tap, cfloat v) {
    const float im = fmaf(tap.y, v.x, tap.x * v.y);
    const float re = tap.x * v.x - tap.y * v.y;
    return make_float2(acc.x + re, acc.y + im);
}
__device__ __forceinline__ cdouble mad(cdouble acc, cdouble tap, cdouble v) {
    const double im = fma(tap.y, v.x, tap.x * v.y);
    const double re = tap.x * v.x - tap.y * v.y;
    return make_double2(acc.x + re, acc.y + im);
}

// The sum value v of tap and staged element: real types convert to the
// accumulation type, complex types are their own.
template <typename aT, typename T>
__device__ __forceinline__ aT toAcc(T v) {
    return aT(v);
}
template <>
__device__ __forceinline__ cfloat toAcc<cfloat, cfloat>(cfloat v) {
    return v;
}
template <>
__device__ __forceinline__ cdouble toAcc<cdouble, cdouble>(cdouble v) {
    return v;
}

// The range of an integer output type.
template <typename T>
struct Limits;
#define QL_CONV_LIMITS(T, LO, HI)                                            \
    template <>                                                              \
    struct Limits<T> {                                                       \
        static __device__ __forceinline__ float low() { return float(LO); }  \
        static __device__ __forceinline__ float high() { return float(HI); } \
        static __device__ __forceinline__ T lowest() { return T(LO); }       \
        static __device__ __forceinline__ T highest() { return T(HI); }      \
    };
QL_CONV_LIMITS(char, -128, 127)
QL_CONV_LIMITS(uchar, 0, 255)
QL_CONV_LIMITS(short, -32768, 32767)
QL_CONV_LIMITS(ushort, 0, 65535)
QL_CONV_LIMITS(int, -2147483647 - 1, 2147483647)
QL_CONV_LIMITS(uint, 0u, 4294967295u)
QL_CONV_LIMITS(intl, -9223372036854775807ll - 1, 9223372036854775807ll)
QL_CONV_LIMITS(uintl, 0ull, 18446744073709551615ull)
#undef QL_CONV_LIMITS

template <typename T, typename aT>
struct Store {
    static __device__ __forceinline__ T of(aT sum) {
        if (!(sum == sum)) return T(0);
        if (sum <= Limits<T>::low()) return Limits<T>::lowest();
        if (sum >= Limits<T>::high()) return Limits<T>::highest();
        return T(sum);
    }
};
template <>
struct Store<float, float> {
    static __device__ __forceinline__ float of(float sum) { return sum; }
};
template <>
struct Store<double, double> {
    static __device__ __forceinline__ double of(double sum) { return sum; }
};
template <>
struct Store<cfloat, cfloat> {
    static __device__ __forceinline__ cfloat of(cfloat sum) { return sum; }
};
template <>
struct Store<cdouble, cdouble> {
    static __device__ __forceinline__ cdouble of(cdouble sum) { return sum; }
};

// A finished spatial sum as stored: an integer output by the integer rule
// of convolution results, other types as Store gives them.
template <typename T, typename aT>
__device__ __forceinline__ T storeSum(aT sum) {
    if constexpr (std::is_integral<T>::value)
        return Store<T, aT>::of(ql_conv_snap(sum));
    else
        return Store<T, aT>::of(sum);
}

template <typename T, typename aT>
__device__ __forceinline__ aT addTap(aT acc, aT tap, T v) {
    return mad(acc, tap, toAcc<aT>(v));
}

}  // namespace conv
}  // namespace kernel
}  // namespace cuda
