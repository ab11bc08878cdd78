// Common ground of the JIT's device function libraries. The same sources are
// compiled twice: by nvcc to PTX for the GPU, and by clang as host C++ to LLVM
// bitcode for the CUDA stand-in. Every library function is an extern C++
// function whose mangled name is the callee name that the fused kernels call.
//
// On the host a complex value must reach the function as an LLVM vector (the
// kernels pass <2 x float> and <2 x double>), so float2 and double2 are
// vector types there, and a function with a complex parameter takes the
// mangled name of the device version through an asm label (QL_NAMED).
#pragma once

#if defined(__CUDACC__)

#include <cuda_runtime.h>

#define QL_FN extern "C++" __device__
#define QL_INLINE static __device__ __forceinline__
#define QL_NAMED(symbol)

#else

#include <math.h>

typedef float float2 __attribute__((ext_vector_type(2)));
typedef double double2 __attribute__((ext_vector_type(2)));

#define QL_FN extern "C++"
#define QL_INLINE static inline __attribute__((always_inline))
#define QL_NAMED(symbol) asm(symbol)

#endif

// Complex values and their parts.
QL_INLINE float2 cplx(float re, float im) {
    float2 z;
    z.x = re;
    z.y = im;
    return z;
}
QL_INLINE double2 cplx(double re, double im) {
    double2 z;
    z.x = re;
    z.y = im;
    return z;
}
// The magnitude of a complex value, which abs gives and which orders complex
// values: larger * sqrt(1 + (smaller / larger)^2) neither underflows for tiny
// parts nor overflows for huge ones (a squared magnitude in the element type
// does both). An infinite part gives infinity even beside a NaN, as hypot does.
template <typename C, typename R>
QL_INLINE R magnitude(C z) {
    const R inf = R(1) / R(0);
    R a = z.x < 0 ? -z.x : z.x, b = z.y < 0 ? -z.y : z.y;
    if (a == inf || b == inf) return inf;
    R big = a > b ? a : b, small = a > b ? b : a;
    if (big == R(0) || big != big || small != small) return a + b;
    R q = small / big;
    return big * sqrt(R(1) + q * q);
}

// Integer arithmetic that wraps: 8- and 16-bit values are computed in 32 bits
// and cut back; 32- and 64-bit values in their unsigned type.
template <typename T>
struct Unsigned {
    typedef T type;
};
template <>
struct Unsigned<char> {
    typedef unsigned char type;
};
template <>
struct Unsigned<short> {
    typedef unsigned short type;
};
template <>
struct Unsigned<int> {
    typedef unsigned int type;
};
template <>
struct Unsigned<long long> {
    typedef unsigned long long type;
};

template <typename T>
struct IsSigned {
    static const bool value = T(-1) < T(0);
};

template <typename T>
QL_INLINE T wrapAdd(T a, T b) {
    typedef typename Unsigned<T>::type U;
    return (T)(U)((U)a + (U)b);
}
template <typename T>
QL_INLINE T wrapSub(T a, T b) {
    typedef typename Unsigned<T>::type U;
    return (T)(U)((U)a - (U)b);
}
template <typename T>
QL_INLINE T wrapMul(T a, T b) {
    typedef typename Unsigned<T>::type U;
    // unsigned short * unsigned short promotes to int and can overflow it
    return (T)(U)((unsigned long long)(U)a * (unsigned long long)(U)b);
}

// The integer and complex operations both JIT libraries share.
#define QL_DEVICE_OP QL_INLINE
#define QL_ULONG unsigned long long
#define QL_CPLX(C, re, im) cplx((re), (im))
#include "../../../jit/scalar_ops.h"

QL_DEFINE_INTEGER_OPS(char, unsigned char)
QL_DEFINE_INTEGER_OPS(unsigned char, unsigned char)
QL_DEFINE_INTEGER_OPS(short, unsigned short)
QL_DEFINE_INTEGER_OPS(unsigned short, unsigned short)
QL_DEFINE_INTEGER_OPS(int, unsigned int)
QL_DEFINE_INTEGER_OPS(unsigned int, unsigned int)
QL_DEFINE_INTEGER_OPS(long long, unsigned long long)
QL_DEFINE_INTEGER_OPS(unsigned long long, unsigned long long)
QL_DEFINE_COMPLEX_TRUTH(float2)
QL_DEFINE_COMPLEX_TRUTH(double2)

// The conversions between real types (shared with the converting copy
// kernel): clamped truncation of floating values, the conversion to b8.
#define QL_CONVERT_OP QL_INLINE
#include "../../kernel/convert_rules.h"
using ql_convert::CastReal;
using ql_convert::fromFloat;

// The math functions of one argument, for float and double under one name.
#define QL_MATH1(NAME)                                       \
    QL_INLINE float m_##NAME(float x) { return NAME##f(x); } \
    QL_INLINE double m_##NAME(double x) { return NAME(x); }
#define QL_MATH2(NAME)                                                   \
    QL_INLINE float m_##NAME(float x, float y) { return NAME##f(x, y); } \
    QL_INLINE double m_##NAME(double x, double y) { return NAME(x, y); }

// x 2^e, for the shared complex division and exponential.
QL_INLINE float m_ldexp(float x, int e) { return ldexpf(x, e); }
QL_INLINE double m_ldexp(double x, int e) { return ldexp(x, e); }

// The eight integer types and the two floating types, in the family order.
#define QL_LIB_INTEGER_TYPES(X) \
    X(char)                     \
    X(unsigned char)            \
    X(short)                    \
    X(unsigned short)           \
    X(int)                      \
    X(unsigned int)             \
    X(long long)                \
    X(unsigned long long)
#define QL_LIB_FLOAT_TYPES(X) \
    X(float)                  \
    X(double)
#define QL_LIB_REAL_TYPES(X) \
    QL_LIB_INTEGER_TYPES(X)  \
    QL_LIB_FLOAT_TYPES(X)

// The complex types with their real part type and mangled names.
#define QL_LIB_COMPLEX_TYPES(X) \
    X(float2, float, "6float2") \
    X(double2, double, "7double2")

// A library of one-argument math functions over the ten real types: the
// floating types call the C function, the integer types compute it in single
// precision and truncate the result back.
#define QL_MATH_FLOAT_FN(NAME, T) \
    QL_FN T ___##NAME(T a) { return m_##NAME(a); }
#define QL_MATH_INTEGER_FN(NAME, T) \
    QL_FN T ___##NAME(T a) { return fromFloat<T>(m_##NAME((float)a)); }
#define QL_MATH_FLOAT_FN2(NAME, T) \
    QL_FN T ___##NAME(T a, T b) { return m_##NAME(a, b); }
#define QL_MATH_INTEGER_FN2(NAME, T) \
    QL_FN T ___##NAME(T a, T b) { return fromFloat<T>(m_##NAME((float)a, (float)b)); }
