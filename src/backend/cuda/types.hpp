// The element types of the CUDA backend and their type codes. Instances are
// named by code from the type table or a family's list, through
// tables/instances.hpp.
#pragma once

#include <ql/defines.h>
#include <tables/instances.hpp>

#include <cuda_runtime.h>

#include <type_traits>

namespace cuda {

typedef unsigned char uchar;
typedef unsigned short ushort;
typedef unsigned int uint;
typedef long long intl;
typedef unsigned long long uintl;
typedef float2 cfloat;
typedef double2 cdouble;

// The ql_dtype code stored by an array of element type T, and the element
// type of a code (TypeOf<f32> is float).
template <typename T>
struct dtype_traits;
template <ql_dtype D>
struct type_of;
template <ql_dtype D>
using TypeOf = typename type_of<D>::type;

#define QL_CUDA_DTYPE(T, CODE)                    \
    template <>                                   \
    struct dtype_traits<T> {                      \
        static constexpr ql_dtype ql_type = CODE; \
    };                                            \
    template <>                                   \
    struct type_of<CODE> {                        \
        using type = T;                           \
    }

QL_CUDA_DTYPE(char, b8);
QL_CUDA_DTYPE(uchar, u8);
QL_CUDA_DTYPE(short, s16);
QL_CUDA_DTYPE(ushort, u16);
QL_CUDA_DTYPE(int, s32);
QL_CUDA_DTYPE(uint, u32);
QL_CUDA_DTYPE(float, f32);
QL_CUDA_DTYPE(double, f64);
QL_CUDA_DTYPE(cdouble, c64);
QL_CUDA_DTYPE(cfloat, c32);
QL_CUDA_DTYPE(intl, s64);
QL_CUDA_DTYPE(uintl, u64);

#undef QL_CUDA_DTYPE

template <typename T>
struct is_complex : std::false_type {};
template <>
struct is_complex<cfloat> : std::true_type {};
template <>
struct is_complex<cdouble> : std::true_type {};

// The value as element type T; complex types take it as the real part.
template <typename T>
inline T scalar(double value) {
    return static_cast<T>(value);
}

template <>
inline cfloat scalar<cfloat>(double value) {
    return make_float2(static_cast<float>(value), 0.0f);
}

template <>
inline cdouble scalar<cdouble>(double value) {
    return make_double2(value, 0.0);
}

}  // namespace cuda
