// Element scaling and conversion of the converting copy kernel, by the rules
// every conversion of the backend shares (kernel/convert_rules.h): float to
// integer conversions truncate toward zero, saturate at the limits of the
// intermediate integer and give 0 for NaN, as the device's conversions do,
// so the host stand-in and a GPU compute the same values.
#pragma once

#include <types.hpp>

#include <type_traits>

#define QL_CONVERT_OP static __device__ __forceinline__
#include "convert_rules.h"
#undef QL_CONVERT_OP

namespace cuda {
namespace kernel {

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
        return ql_convert::fromFloat<T>(static_cast<double>(v) * factor);
    }
}

// A real value as outType: the conversion of the fused kernels' conversion
// nodes (b8 gives 1 for any non-zero value). The same type is left as it is
// but for b8, which holds 0 or 1 afterwards.
template <typename outType, typename inType>
__device__ __forceinline__ outType convertReal(inType v) {
    return ql_convert::castReal<outType>(v);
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

// An element of the copy: scaled by factor and converted. A copy into the
// same type with no scaling keeps every value as it is, b8's bytes too, as a
// plain copy of the array does whatever the copy's shape.
template <typename outType, typename inType>
__device__ __forceinline__ outType copyValue(inType v, double factor) {
    if constexpr (std::is_same<outType, inType>::value) {
        if (factor == 1.0) return v;
    }
    return convertValue<outType>(scaleValue(v, factor));
}

}  // namespace kernel
}  // namespace cuda
