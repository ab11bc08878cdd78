// The element types of the CUDA backend, their type codes, and the lists from
// which every per-type family of instances is generated.
#pragma once

#include <ql/defines.h>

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

}  // namespace cuda

// The per-type families are generated from these lists; each type is named
// once here. X is a macro of one type argument.
// b8 and the integer types up to 32 bits.
#define QL_CUDA_NARROW_INTEGER_TYPES(X) \
    X(char)                             \
    X(uchar)                            \
    X(short)                            \
    X(ushort)                           \
    X(int)                              \
    X(uint)

#define QL_CUDA_WIDE_INTEGER_TYPES(X) \
    X(intl)                           \
    X(uintl)

// The two real floating types.
#define QL_CUDA_FLOAT_TYPES(X) \
    X(float)                   \
    X(double)

#define QL_CUDA_COMPLEX_TYPES(X) \
    X(cdouble)                   \
    X(cfloat)

// b8 and the integer types.
#define QL_CUDA_INTEGER_TYPES(X) QL_CUDA_NARROW_INTEGER_TYPES(X) QL_CUDA_WIDE_INTEGER_TYPES(X)

// The types that open every family, b8 to f64.
#define QL_CUDA_TYPES_TO_F64(X) QL_CUDA_NARROW_INTEGER_TYPES(X) QL_CUDA_FLOAT_TYPES(X)

// Every family of per-type instances of the backend, in the family order:
// b8, u8, s16, u16, s32, u32, f32, f64, c64, c32, s64, u64.
#define QL_CUDA_TYPES(X) \
    QL_CUDA_TYPES_TO_F64(X) QL_CUDA_COMPLEX_TYPES(X) QL_CUDA_WIDE_INTEGER_TYPES(X)

// The ten real types, in family order.
#define QL_CUDA_REAL_TYPES(X) QL_CUDA_TYPES_TO_F64(X) QL_CUDA_WIDE_INTEGER_TYPES(X)

// The type pairs (IN, OUT) that a converting copy supports from input type
// IN: a real input converts to each of the twelve types, a complex one only to
// the two complex types. X is a macro of two type arguments.
#define QL_CUDA_PAIRS_FROM_REAL(IN, X) \
    X(IN, char)                        \
    X(IN, uchar)                       \
    X(IN, short)                       \
    X(IN, ushort)                      \
    X(IN, int)                         \
    X(IN, uint)                        \
    X(IN, float)                       \
    X(IN, double)                      \
    X(IN, cdouble)                     \
    X(IN, cfloat)                      \
    X(IN, intl)                        \
    X(IN, uintl)

#define QL_CUDA_PAIRS_FROM_COMPLEX(IN, X) \
    X(IN, cdouble)                        \
    X(IN, cfloat)

// The pairs from a complex input IN to a real output, which have no
// conversion and are refused.
#define QL_CUDA_REFUSED_PAIRS_FROM(IN, X) \
    X(IN, double)                         \
    X(IN, float)                          \
    X(IN, uchar)                          \
    X(IN, char)                           \
    X(IN, uint)                           \
    X(IN, int)                            \
    X(IN, intl)                           \
    X(IN, uintl)                          \
    X(IN, short)                          \
    X(IN, ushort)
