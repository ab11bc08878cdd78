// The constant entry points: a new lazy array of a shape whose every
// element is one value.
#include <ql/data.h>
#include <ql/device.h>

#include "elementwise.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// value in T: truncated toward zero for the integer types, saturating at
// their limits where a plain conversion would be undefined, NaN giving 0.
template <typename T>
T saturate(double value) {
    if constexpr (std::is_integral_v<T>) {
        if (std::isnan(value)) return T(0);
        if (value <= static_cast<double>(std::numeric_limits<T>::lowest()))
            return std::numeric_limits<T>::lowest();
        // The limit as a double is exact or rounds up: values at it or above
        // do not fit.
        if (value >= static_cast<double>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        return static_cast<T>(value);
    } else {
        return static_cast<T>(value);
    }
}

// A complex value of the backend from its two parts.
template <typename T>
T complexValue(double re, double im) {
    using R = PartType<T>;
    const R parts[2] = {static_cast<R>(re), static_cast<R>(im)};
    T out;
    static_assert(sizeof(out) == sizeof(parts), "complex layout");
    std::memcpy(&out, parts, sizeof(out));
    return out;
}

template <typename T>
ql_array constantHandle(const ql::dim4 &dims, T value) {
    return makeHandle<T>(detail::scalarNodeArray<T>(dims, value));
}

// The common start of the shape entry points: an initialised library and
// checked extents.
ql::dim4 startShape(const unsigned ndims, const dim_t *const dims) {
    QL_CHECK(ql_init());
    return verifyDims(ndims, dims);
}

}  // namespace

ql_err ql_constant(ql_array *arr, const double val, const unsigned ndims, const dim_t *const dims,
                   const ql_dtype type) {
    return answer(arr, [&] {
        const ql::dim4 d = startShape(ndims, dims);
        return dispatchType(type, 4, [&](auto tag) {
            using T = typename decltype(tag)::type;
            if constexpr (isComplex<T>()) return constantHandle<T>(d, complexValue<T>(val, 0));
            else return constantHandle<T>(d, saturate<T>(val));
        });
    });
}

ql_err ql_constant_complex(ql_array *arr, const double real, const double imag,
                           const unsigned ndims, const dim_t *const dims, const ql_dtype type) {
    return answer(arr, [&] {
        const ql::dim4 d = startShape(ndims, dims);
        return dispatchType<TypeList<detail::cfloat, detail::cdouble>>(type, 5, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return constantHandle<T>(d, complexValue<T>(real, imag));
        });
    });
}

ql_err ql_constant_long(ql_array *arr, const long long val, const unsigned ndims,
                        const dim_t *const dims) {
    return answer(arr, [&] { return constantHandle<long long>(startShape(ndims, dims), val); });
}

ql_err ql_constant_ulong(ql_array *arr, const unsigned long long val, const unsigned ndims,
                         const dim_t *const dims) {
    return answer(arr, [&] {
        return constantHandle<unsigned long long>(startShape(ndims, dims), val);
    });
}
