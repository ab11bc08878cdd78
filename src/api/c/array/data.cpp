// Arrays made from a shape and a rule (constants, identity, ramps, random
// numbers), arrays derived from one input by its diagonals or triangles, the
// random seed, and the shape check of every entry point that takes a shape.
#include <ql/data.h>
#include <ql/device.h>

#include "data.hpp"
#include "handle.hpp"

#include <array/generators_types.hpp>

#include <array/diagonal.hpp>
#include <array/identity.hpp>
#include <array/iota.hpp>
#include <array/random.hpp>
#include <array/range.hpp>
#include <array/triangle.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

using detail::cdouble;
using detail::cfloat;

using RampTypes = QL_TYPE_LIST(QL_RAMP_TYPES);
using NormalTypes = QL_TYPE_LIST(QL_NORMAL_TYPES);
using ComplexTypes = TypeList<cfloat, cdouble>;

template <typename T>
constexpr bool isComplexType() {
    return std::is_same<T, cfloat>::value || std::is_same<T, cdouble>::value;
}

// A complex value from its two parts; both backends lay out a complex value
// as its real and imaginary parts in order.
template <typename T, typename R>
T complexFromParts(R re, R im) {
    const R parts[2] = {re, im};
    T out;
    static_assert(sizeof(out) == sizeof(parts), "complex layout");
    std::memcpy(&out, parts, sizeof(out));
    return out;
}

// value truncated toward zero in T, saturating at T's limits where a plain
// conversion would be undefined; NaN gives 0.
template <typename T>
T integerFromDouble(double value) {
    if (std::isnan(value)) return T(0);
    if (value <= static_cast<double>(std::numeric_limits<T>::lowest()))
        return std::numeric_limits<T>::lowest();
    // The limit as a double is exact or rounds up: values at it or above do
    // not fit.
    if (value >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

// A shape's elements of T must be countable in elements and in bytes.
template <typename T>
void checkElements(const ql::dim4 &dims) {
    QL_DIM_ASSERT(2, elementsFit(dims, sizeof(T)));
}

// The frame of the shape entry points: the shape, the element type
// (refused for typeIndex unless listed), then make(tag, dims) for the type.
template <typename List = AllTypes, typename Make>
ql_err fromShape(ql_array *out, const unsigned ndims, const dim_t *const dims, const ql_dtype type,
                 const int typeIndex, Make &&make) {
    return answer(out, [&] {
        const ql::dim4 d = verifyDims(ndims, dims);
        return dispatchType<List>(type, typeIndex, [&](auto tag) {
            using T = typename decltype(tag)::type;
            checkElements<T>(d);
            return makeHandle<T>(make(tag, d));
        });
    });
}

// The frame of the entry points with an input array: check(info) on its
// descriptor (device check included), then make(tag, array) for its type.
template <typename Check, typename Make>
ql_err fromInput(ql_array *out, const ql_array in, Check &&check, Make &&make) {
    return answer(out, [&] {
        const common::ArrayInfo &in_info = getInfo(in);
        check(in_info);
        return dispatchType(in_info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle<T>(make(tag, asArray<T>(in)));
        });
    });
}

template <bool isUpper>
ql_err triangleOf(ql_array *out, const ql_array in, const bool is_unit_diag) {
    return fromInput(
        out, in, [](const common::ArrayInfo &) {},
        [&](auto tag, const auto &array) {
            using T = typename decltype(tag)::type;
            return is_unit_diag ? detail::triangle<T, isUpper, true>(array)
                                : detail::triangle<T, isUpper, false>(array);
        });
}

}  // namespace

template <typename T>
T elementFromDouble(double value) {
    if constexpr (isComplexType<T>()) {
        using R = std::conditional_t<std::is_same<T, cdouble>::value, double, float>;
        return complexFromParts<T>(static_cast<R>(value), R(0));
    } else if constexpr (std::is_floating_point<T>::value) {
        return static_cast<T>(value);
    } else if constexpr (std::is_same<T, char>::value) {
        // b8 holds 0 or 1: the value truncated toward zero, then converted as
        // ql_cast converts into b8 (1 for any non-zero value, NaN included).
        return std::trunc(value) != 0 ? 1 : 0;
    } else {
        return integerFromDouble<T>(value);
    }
}

// dims are those of an existing array, so an empty shape is a valid one here:
// the constant beside an empty operand is empty too.
template <typename T>
detail::Array<T> constantArray(const ql::dim4 &dims, double value) {
    return detail::constantArray<T>(dims, elementFromDouble<T>(value));
}

#define QL_CONSTANT_ARRAY(CODE, ...)                                                  \
    template detail::TypeOf<CODE> elementFromDouble<detail::TypeOf<CODE>>(double);    \
    template detail::Array<detail::TypeOf<CODE>> constantArray<detail::TypeOf<CODE>>( \
        const ql::dim4 &, double);
QL_TYPE_TABLE(QL_CONSTANT_ARRAY)
#undef QL_CONSTANT_ARRAY

ql::dim4 verifyDims(const unsigned ndims, const dim_t *const dims, const int dimsIndex) {
    QL_DIM_ASSERT(1, ndims >= 1);
    // An array has four extents; a longer shape cannot be represented.
    QL_DIM_ASSERT(1, ndims <= 4);
    QL_ARG_ASSERT(dimsIndex, dims != nullptr);
    ql::dim4 d(1, 1, 1, 1);
    for (unsigned i = 0; i < ndims; i++) {
        d[i] = dims[i];
        QL_DIM_ASSERT(dimsIndex, dims[i] >= 1);
    }
    return d;
}

ql_err ql_constant(ql_array *arr, const double val, const unsigned ndims, const dim_t *const dims,
                   const ql_dtype type) {
    return fromShape(arr, ndims, dims, type, 4, [&](auto tag, const ql::dim4 &d) {
        using T = typename decltype(tag)::type;
        return detail::constantArray<T>(d, elementFromDouble<T>(val));
    });
}

ql_err ql_constant_complex(ql_array *arr, const double real, const double imag,
                           const unsigned ndims, const dim_t *const dims, const ql_dtype type) {
    return fromShape<ComplexTypes>(arr, ndims, dims, type, 5, [&](auto tag, const ql::dim4 &d) {
        using T = typename decltype(tag)::type;
        using R = std::conditional_t<std::is_same<T, cdouble>::value, double, float>;
        return detail::constantArray<T>(
            d, complexFromParts<T>(static_cast<R>(real), static_cast<R>(imag)));
    });
}

ql_err ql_constant_long(ql_array *arr, const long long val, const unsigned ndims,
                        const dim_t *const dims) {
    return fromShape<TypeList<long long>>(arr, ndims, dims, s64, 4, [&](auto, const ql::dim4 &d) {
        return detail::constantArray<long long>(d, val);
    });
}

ql_err ql_constant_ulong(ql_array *arr, const unsigned long long val, const unsigned ndims,
                         const dim_t *const dims) {
    return fromShape<TypeList<unsigned long long>>(
        arr, ndims, dims, u64, 4,
        [&](auto, const ql::dim4 &d) { return detail::constantArray<unsigned long long>(d, val); });
}

ql_err ql_identity(ql_array *out, const unsigned ndims, const dim_t *const dims,
                   const ql_dtype type) {
    return fromShape(out, ndims, dims, type, 3, [](auto tag, const ql::dim4 &d) {
        using T = typename decltype(tag)::type;
        return detail::identity<T>(d);
    });
}

ql_err ql_range(ql_array *out, const unsigned ndims, const dim_t *const dims, const int seq_dim,
                const ql_dtype type) {
    return fromShape<RampTypes>(out, ndims, dims, type, 4, [&](auto tag, const ql::dim4 &d) {
        using T = typename decltype(tag)::type;
        return detail::range<T>(d, seq_dim);
    });
}

ql_err ql_iota(ql_array *out, const unsigned ndims, const dim_t *const dims, const unsigned t_ndims,
               const dim_t *const tdims, const ql_dtype type) {
    return answer(out, [&] {
        QL_DIM_ASSERT(1, ndims > 0 && ndims <= 4);
        QL_DIM_ASSERT(3, t_ndims > 0 && t_ndims <= 4);
        const ql::dim4 d = verifyDims(ndims, dims);
        const ql::dim4 t = verifyDims(t_ndims, tdims);
        // The extents of the result, which must be countable as well.
        ql::dim4 outDims;
        for (unsigned i = 0; i < 4; i++)
            QL_DIM_ASSERT(4, !__builtin_mul_overflow(d[i], t[i], &outDims[i]));
        return dispatchType<RampTypes>(type, 5, [&](auto tag) {
            using T = typename decltype(tag)::type;
            QL_DIM_ASSERT(4, elementsFit(outDims, sizeof(T)));
            return makeHandle<T>(detail::iota<T>(d, t));
        });
    });
}

ql_err ql_randu(ql_array *out, const unsigned ndims, const dim_t *const dims, const ql_dtype type) {
    return fromShape(out, ndims, dims, type, 3, [](auto tag, const ql::dim4 &d) {
        using T = typename decltype(tag)::type;
        return detail::randu<T>(d);
    });
}

ql_err ql_randn(ql_array *out, const unsigned ndims, const dim_t *const dims, const ql_dtype type) {
    return fromShape<NormalTypes>(out, ndims, dims, type, 3, [](auto tag, const ql::dim4 &d) {
        using T = typename decltype(tag)::type;
        return detail::randn<T>(d);
    });
}

ql_err ql_set_seed(const unsigned long long seed) {
    return frame([&] { detail::setSeed(seed); });
}

ql_err ql_get_seed(unsigned long long *seed) {
    return answer(seed, [] { return detail::getSeed(); });
}

ql_err ql_diag_create(ql_array *out, const ql_array in, const int num) {
    return fromInput(
        out, in,
        [&](const common::ArrayInfo &in_info) {
            QL_DIM_ASSERT(1, in_info.ndims() <= 2);
            // The result has (n + |num|)^2 * m elements, which must be countable.
            QL_ARG_ASSERT(2, elementsFit(common::diagCreateDims(in_info.dims(), num), 16));
        },
        [&](auto tag, const auto &array) {
            using T = typename decltype(tag)::type;
            return detail::diagCreate<T>(array, num);
        });
}

ql_err ql_diag_extract(ql_array *out, const ql_array in, const int num) {
    return fromInput(
        out, in,
        [&](const common::ArrayInfo &in_info) {
            QL_DIM_ASSERT(1, in_info.ndims() >= 2);
            // A diagonal that lies wholly outside the matrix has no element.
            const ql::dim4 &d = in_info.dims();
            QL_ARG_ASSERT(2, common::diagonalLength(d[0], d[1], num) > 0);
        },
        [&](auto tag, const auto &array) {
            using T = typename decltype(tag)::type;
            return detail::diagExtract<T>(array, num);
        });
}

ql_err ql_lower(ql_array *out, const ql_array in, bool is_unit_diag) {
    return triangleOf<false>(out, in, is_unit_diag);
}

ql_err ql_upper(ql_array *out, const ql_array in, bool is_unit_diag) {
    return triangleOf<true>(out, in, is_unit_diag);
}
