// Constant arrays: the bridge from a host scalar to an array.
#include <quelor.h>

#include "error.hpp"
#include "types.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace ql {

namespace {

// Floating values are truncated toward zero; values beyond the 64-bit range
// saturate and a NaN gives 0, where a plain conversion would be undefined.
template <typename T>
std::int64_t toSigned(T val) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(val)) return 0;
        if (val >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
        if (val < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(val);
}

// Floating values reach u64 over the whole unsigned range without a signed
// intermediate; a negative one wraps as the integer it truncates to. Signed
// integers are sign-extended and read as unsigned.
template <typename T>
std::uint64_t toUnsigned(T val) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(val)) return 0;
        if (val < 0) return static_cast<std::uint64_t>(toSigned(val));
        if (val >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
        return static_cast<std::uint64_t>(val);
    } else if constexpr (std::is_signed_v<T>) {
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(val));
    } else {
        return static_cast<std::uint64_t>(val);
    }
}

}  // namespace

template <typename T>
array constant(T val, const dim4 &dims, ql_dtype type) {
    ql_array out = nullptr;
    const unsigned ndims = static_cast<unsigned>(dims.ndims());
    if constexpr (std::is_same_v<T, ql_cfloat> || std::is_same_v<T, ql_cdouble>) {
        if (type != c32 && type != c64) return constant(real(val), dims, type);
        QL_THROW_ON_ERR(ql_constant_complex(&out, static_cast<double>(real(val)),
                                            static_cast<double>(imag(val)), ndims, dims.get(),
                                            type));
    } else if (type == s64) {
        QL_THROW_ON_ERR(ql_constant_long(&out, toSigned(val), ndims, dims.get()));
    } else if (type == u64) {
        QL_THROW_ON_ERR(ql_constant_ulong(&out, toUnsigned(val), ndims, dims.get()));
    } else {
        QL_THROW_ON_ERR(ql_constant(&out, static_cast<double>(val), ndims, dims.get(), type));
    }
    return array(out);
}

template <typename T>
array constant(T val, dim_t d0, ql_dtype type) {
    return constant(val, dim4(d0, 1, 1, 1), type);
}
template <typename T>
array constant(T val, dim_t d0, dim_t d1, ql_dtype type) {
    return constant(val, dim4(d0, d1, 1, 1), type);
}
template <typename T>
array constant(T val, dim_t d0, dim_t d1, dim_t d2, ql_dtype type) {
    return constant(val, dim4(d0, d1, d2, 1), type);
}
template <typename T>
array constant(T val, dim_t d0, dim_t d1, dim_t d2, dim_t d3, ql_dtype type) {
    return constant(val, dim4(d0, d1, d2, d3), type);
}

#define QL_INSTANTIATE_CONSTANT(S, TY, ...)                              \
    template QL_API array constant<S>(S, const dim4 &, ql_dtype);        \
    template QL_API array constant<S>(S, dim_t, ql_dtype);               \
    template QL_API array constant<S>(S, dim_t, dim_t, ql_dtype);        \
    template QL_API array constant<S>(S, dim_t, dim_t, dim_t, ql_dtype); \
    template QL_API array constant<S>(S, dim_t, dim_t, dim_t, dim_t, ql_dtype);
QL_FOR_SCALAR_TYPES(QL_INSTANTIATE_CONSTANT, )
#undef QL_INSTANTIATE_CONSTANT

}  // namespace ql
