// Element scaling and conversion of the converting copy kernel, written so
// that the host stand-in and a GPU compute the same values: float to integer
// conversions truncate toward zero, saturate at the limits of the
// intermediate integer and give 0 for NaN, as the device's conversions do.
#pragma once

#include <types.hpp>

#include <limits>
#include <type_traits>

namespace cuda {
namespace kernel {

// The integer through which a floating value reaches an integer type: 32
// bits for the narrow types (signed for b8 and s16), 64 bits for s64 and u64.
template <typename T>
struct wide_integer {
    typedef T type;
};
template <>
struct wide_integer<char> {
    typedef int type;
};
template <>
struct wide_integer<short> {
    typedef int type;
};
template <>
struct wide_integer<uchar> {
    typedef uint type;
};
template <>
struct wide_integer<ushort> {
    typedef uint type;
};

// Truncation toward zero of v into integer type I, saturating; NaN gives 0.
template <typename I, typename F>
__device__ __forceinline__ I truncateSaturate(F v) {
    if (v != v) return I(0);
    if (v <= static_cast<F>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    if (v >= static_cast<F>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

// Floating or integer value v as integer type I: integers keep their
// low-order bits, floating values go through the wide intermediate.
template <typename I, typename V>
__device__ __forceinline__ I toInteger(V v) {
    if constexpr (std::is_floating_point<V>::value) {
        return static_cast<I>(truncateSaturate<typename wide_integer<I>::type>(v));
    } else {
        return static_cast<I>(v);
    }
}

// v multiplied by factor in double precision and brought back to its own
// type. A factor of exactly 1 leaves every value as it is, so 64-bit
// integers keep all their bits.
template <typename T>
__device__ __forceinline__ T scaleValue(T v, double factor) {
    if (factor == 1.0) return v;
    if constexpr (std::is_same<T, cfloat>::value) {
        return make_float2(static_cast<float>(static_cast<double>(v.x) * factor),
                           static_cast<float>(static_cast<double>(v.y) * factor));
    } else if constexpr (std::is_same<T, cdouble>::value) {
        return make_double2(v.x * factor, v.y * factor);
    } else if constexpr (std::is_floating_point<T>::value) {
        return static_cast<T>(static_cast<double>(v) * factor);
    } else {
        return toInteger<T>(static_cast<double>(v) * factor);
    }
}

// A real value as outType. Conversions to b8 give 1 for any non-zero value,
// as the element-wise cast does.
template <typename outType, typename inType>
__device__ __forceinline__ outType convertReal(inType v) {
    if constexpr (std::is_same<outType, char>::value) {
        return v != inType(0) ? 1 : 0;
    } else if constexpr (std::is_same<outType, inType>::value) {
        return v;
    } else if constexpr (std::is_integral<outType>::value) {
        return toInteger<outType>(v);
    } else {
        return static_cast<outType>(v);
    }
}

template <typename outType, typename inType>
__device__ __forceinline__ outType convertValue(inType v) {
    if constexpr (std::is_same<outType, cfloat>::value) {
        if constexpr (is_complex<inType>::value) {
            return make_float2(static_cast<float>(v.x), static_cast<float>(v.y));
        } else {
            return make_float2(convertReal<float>(v), 0.0f);
        }
    } else if constexpr (std::is_same<outType, cdouble>::value) {
        if constexpr (is_complex<inType>::value) {
            return make_double2(static_cast<double>(v.x), static_cast<double>(v.y));
        } else {
            return make_double2(convertReal<double>(v), 0.0);
        }
    } else {
        static_assert(!is_complex<inType>::value, "no conversion from complex to real");
        return convertReal<outType>(v);
    }
}

}  // namespace kernel
}  // namespace cuda
