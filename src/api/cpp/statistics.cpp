// Statistics: one function-interface call each; whole-array results are
// formed from the real and imaginary parts the call returns, per-dimension
// results adopt the returned handle.
#include <quelor.h>

#include "dims.hpp"
#include "error.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace ql {

namespace {

// The real part as T: truncated toward zero for the integer types, with NaN
// as 0 and values beyond T's range as its nearest limit (a plain conversion
// would be undefined there); both parts for a complex T.
template <typename T>
T statisticAs(double re, double im) {
    if constexpr (std::is_same_v<T, ql_cfloat>) {
        return ql_cfloat(static_cast<float>(re), static_cast<float>(im));
    } else if constexpr (std::is_same_v<T, ql_cdouble>) {
        return ql_cdouble(re, im);
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(re);
    } else {
        if (std::isnan(re)) return T(0);
        const double t = std::trunc(re);
        if (t <= static_cast<double>(std::numeric_limits<T>::lowest()))
            return std::numeric_limits<T>::lowest();
        // max() + 1 is a power of two, so the bound is exact in double.
        const double above = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2;
        if (t >= above) return std::numeric_limits<T>::max();
        return static_cast<T>(t);
    }
}

// The dimension as the function interface gets it: its low 32 bits, and a
// negative value resolved by the data array's extents (read on every call).
dim_t resolveDim(const array &in, const dim_t dim) {
    const dim4 dims = in.dims();
    return firstNonSingletonDim(dims, static_cast<int>(static_cast<std::int32_t>(dim)));
}

}  // namespace

template <typename T>
T mean(const array &in) {
    double re = 0, im = 0;
    QL_THROW_ON_ERR(ql_mean_all(&re, &im, in.get()));
    return statisticAs<T>(re, im);
}

template <typename T>
T mean(const array &in, const array &weights) {
    double re = 0, im = 0;
    QL_THROW_ON_ERR(ql_mean_all_weighted(&re, &im, in.get(), weights.get()));
    return statisticAs<T>(re, im);
}

template <typename T>
T var(const array &in, const bool isbiased) {
    double re = 0, im = 0;
    QL_THROW_ON_ERR(ql_var_all(&re, &im, in.get(), isbiased));
    return statisticAs<T>(re, im);
}

template <typename T>
T var(const array &in, const array &weights) {
    double re = 0, im = 0;
    QL_THROW_ON_ERR(ql_var_all_weighted(&re, &im, in.get(), weights.get()));
    return statisticAs<T>(re, im);
}

template <typename T>
T stdev(const array &in) {
    double re = 0, im = 0;
    QL_THROW_ON_ERR(ql_stdev_all(&re, &im, in.get()));
    return statisticAs<T>(re, im);
}

template <typename T>
T median(const array &in) {
    double re = 0, im = 0;
    QL_THROW_ON_ERR(ql_median_all(&re, &im, in.get()));
    return statisticAs<T>(re, im);
}

template <typename T>
T corrcoef(const array &X, const array &Y) {
    double re = 0, im = 0;
    QL_THROW_ON_ERR(ql_corrcoef(&re, &im, X.get(), Y.get()));
    return statisticAs<T>(re, im);
}

#define QL_INSTANTIATE_STATISTICS(T, TY, ...)                \
    template QL_API T mean<T>(const array &);                \
    template QL_API T mean<T>(const array &, const array &); \
    template QL_API T var<T>(const array &, const bool);     \
    template QL_API T var<T>(const array &, const array &);  \
    template QL_API T stdev<T>(const array &);
#define QL_INSTANTIATE_ORDER_STATISTICS(T, TY, ...) \
    template QL_API T median<T>(const array &);     \
    template QL_API T corrcoef<T>(const array &, const array &);
QL_FOR_ELEMENT_TYPES(QL_INSTANTIATE_STATISTICS, )
// The median and the correlation are real: every element type but the two
// complex ones.
QL_INSTANTIATE_ORDER_STATISTICS(char, b8, )
QL_INSTANTIATE_ORDER_STATISTICS(unsigned char, u8, )
QL_INSTANTIATE_ORDER_STATISTICS(short, s16, )
QL_INSTANTIATE_ORDER_STATISTICS(unsigned short, u16, )
QL_INSTANTIATE_ORDER_STATISTICS(int, s32, )
QL_INSTANTIATE_ORDER_STATISTICS(unsigned int, u32, )
QL_INSTANTIATE_ORDER_STATISTICS(float, f32, )
QL_INSTANTIATE_ORDER_STATISTICS(double, f64, )
QL_INSTANTIATE_ORDER_STATISTICS(long long, s64, )
QL_INSTANTIATE_ORDER_STATISTICS(unsigned long long, u64, )
#undef QL_INSTANTIATE_ORDER_STATISTICS
#undef QL_INSTANTIATE_STATISTICS

array mean(const array &in, const dim_t dim) {
    const dim_t d = resolveDim(in, dim);
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_mean(&out, in.get(), d));
    return array(out);
}

array mean(const array &in, const array &weights, const dim_t dim) {
    const dim_t d = resolveDim(in, dim);
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_mean_weighted(&out, in.get(), weights.get(), d));
    return array(out);
}

array var(const array &in, const bool isbiased, const dim_t dim) {
    const dim_t d = resolveDim(in, dim);
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_var(&out, in.get(), isbiased, d));
    return array(out);
}

array var(const array &in, const array &weights, const dim_t dim) {
    const dim_t d = resolveDim(in, dim);
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_var_weighted(&out, in.get(), weights.get(), d));
    return array(out);
}

array stdev(const array &in, const dim_t dim) {
    const dim_t d = resolveDim(in, dim);
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_stdev(&out, in.get(), d));
    return array(out);
}

array median(const array &in, const dim_t dim) {
    const dim_t d = resolveDim(in, dim);
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_median(&out, in.get(), d));
    return array(out);
}

array cov(const array &X, const array &Y, const bool isbiased) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_cov(&out, X.get(), Y.get(), isbiased));
    return array(out);
}

}  // namespace ql
