// The twelve element types of the OpenCL backend and the per-type facts that
// kernels and JIT nodes need: the ql_dtype, the OpenCL C type name and the
// one-letter code used in generated names. Instances are named by code from
// the type table or a family's list, through tables/instances.hpp.
#pragma once

#include "cl_api.hpp"

#include <ql/defines.h>
#include <tables/instances.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace opencl {

using cfloat = cl_float2;
using cdouble = cl_double2;
using uchar = unsigned char;
using ushort = unsigned short;
using uint = unsigned int;
using intl = long long;
using uintl = unsigned long long;

template <typename T>
struct TypeTraits;

// The code of T under the name both backends give it, and the element type
// of a code (TypeOf<f32> is float).
template <typename T>
struct dtype_traits {
    static constexpr ql_dtype ql_type = TypeTraits<T>::dtype;
};
template <ql_dtype D>
struct type_of;
template <ql_dtype D>
using TypeOf = typename type_of<D>::type;

#define QL_OPENCL_TYPE_TRAITS(T, DTYPE, NAME, UPPER, LOWER, DBL) \
    template <>                                                  \
    struct TypeTraits<T> {                                       \
        static constexpr ql_dtype dtype = DTYPE;                 \
        static constexpr const char *name = NAME;                \
        static constexpr const char *upper = UPPER;              \
        static constexpr const char *lower = LOWER;              \
        static constexpr bool isDouble = DBL;                    \
    };                                                           \
    template <>                                                  \
    struct type_of<DTYPE> {                                      \
        using type = T;                                          \
    };

QL_OPENCL_TYPE_TRAITS(char, b8, "char", "J", "j", false)
QL_OPENCL_TYPE_TRAITS(uchar, u8, "uchar", "V", "v", false)
QL_OPENCL_TYPE_TRAITS(short, s16, "short", "P", "p", false)
QL_OPENCL_TYPE_TRAITS(ushort, u16, "ushort", "Q", "q", false)
QL_OPENCL_TYPE_TRAITS(int, s32, "int", "I", "i", false)
QL_OPENCL_TYPE_TRAITS(uint, u32, "uint", "U", "u", false)
QL_OPENCL_TYPE_TRAITS(float, f32, "float", "S", "s", false)
QL_OPENCL_TYPE_TRAITS(double, f64, "double", "D", "d", true)
QL_OPENCL_TYPE_TRAITS(cdouble, c64, "double2", "Z", "z", true)
QL_OPENCL_TYPE_TRAITS(cfloat, c32, "float2", "C", "c", false)
QL_OPENCL_TYPE_TRAITS(intl, s64, "long", "L", "l", false)
QL_OPENCL_TYPE_TRAITS(uintl, u64, "ulong", "K", "k", false)
#undef QL_OPENCL_TYPE_TRAITS

// OpenCL C name of T, as used in build options (" -D T=float").
template <typename T>
const char *typeName() {
    return TypeTraits<T>::name;
}

// One-letter code of T in JIT node and kernel names.
template <typename T>
const char *typeLetter(bool upper) {
    return upper ? TypeTraits<T>::upper : TypeTraits<T>::lower;
}

template <typename T>
constexpr bool isDoubleType() {
    return TypeTraits<T>::isDouble;
}

// Whether T is one of the two complex types: the one type test of the
// backend (build options, conversions, copies).
template <typename T>
constexpr bool isComplexType() {
    return std::is_same<T, cfloat>::value || std::is_same<T, cdouble>::value;
}

// v truncated toward zero as a signed 64-bit value; NaN gives 0 and values
// beyond the range saturate, so no conversion has undefined behaviour.
inline std::int64_t truncateToInt64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (v < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// One element value of T from a double: floating types round to nearest,
// complex types take it as the real part with imaginary part 0, integers are
// truncated toward zero (as a signed 64-bit value) and cut to their width, so
// -1 becomes the largest value of an unsigned type. uintl converts values from
// 2^63 up to 2^64 exactly.
template <typename T>
T scalar(double v) {
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        return static_cast<T>(v);
    } else if constexpr (isComplexType<T>()) {
        using Part = std::remove_reference_t<decltype(T{}.s[0])>;
        T c;
        c.s[0] = static_cast<Part>(v);
        c.s[1] = Part(0);
        return c;
    } else if constexpr (std::is_same_v<T, uintl>) {
        constexpr double two63 = 9223372036854775808.0;
        if (v >= two63) {
            if (v >= 2 * two63) return std::numeric_limits<uintl>::max();
            return static_cast<uintl>(truncateToInt64(v - two63)) + (uintl(1) << 63);
        }
        return static_cast<uintl>(truncateToInt64(v));
    } else {
        return static_cast<T>(truncateToInt64(v));
    }
}

}  // namespace opencl
