// Vector and matrix norms, composed from element-wise nodes (magnitude,
// power, product) and reductions; each reduction evaluates its tree in one
// fused kernel. Single-precision inputs are computed in single precision. An
// empty array has norm 0 for every supported type.
#include "linalg/linalg_entry.hpp"

#include <array/reduce.hpp>

#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

[[noreturn]] void unsupportedNorm() {
    QL_ERROR("This type of norm is not supported in Quelor\n", QL_ERR_NOT_SUPPORTED);
}

template <typename R>
detail::Array<R> power(const detail::Array<R> &base, double exponent) {
    const detail::Array<R> e = detail::constantArray<R>(base.dims(), static_cast<R>(exponent));
    return detail::binaryOp<R, R, ql_pow_t>(base, e, base.dims());
}

// (sum of a)^(1/p), the root taken in R.
template <typename R>
double root(R sum, double p) {
    return static_cast<double>(std::pow(sum, static_cast<R>(1.0 / p)));
}

template <typename R>
double vectorNorm(const detail::Array<R> &a, double p) {
    if (p == 1) return detail::reduce_all<ql_add_t, R, R>(a);
    if (p == kInf) return detail::reduce_all<ql_max_t, R, R>(a);
    if (p == 2) {
        const detail::Array<R> squares = detail::binaryOp<R, R, ql_mul_t>(a, a, a.dims());
        return static_cast<double>(std::sqrt(detail::reduce_all<ql_add_t, R, R>(squares)));
    }
    return root(detail::reduce_all<ql_add_t, R, R>(power(a, p)), p);
}

template <typename R>
double matrixNorm(const detail::Array<R> &a, double p) {
    if (p == 1) return detail::reduce_all<ql_max_t, R, R>(detail::reduce<ql_add_t, R, R>(a, 0));
    if (p == kInf) return detail::reduce_all<ql_max_t, R, R>(detail::reduce<ql_add_t, R, R>(a, 1));
    unsupportedNorm();
}

template <typename R>
double lpqNorm(const detail::Array<R> &a, double p, double q) {
    const detail::Array<R> columns =
        p == 1 ? detail::reduce<ql_add_t, R, R>(a, 0)
               : power(detail::reduce<ql_add_t, R, R>(power(a, p), 0), 1.0 / p);
    if (q == 1) return detail::reduce_all<ql_add_t, R, R>(columns);
    return root(detail::reduce_all<ql_add_t, R, R>(power(columns, q)), q);
}

template <typename T>
double norm(const detail::Array<T> &in, int type, double p, double q) {
    using R = detail::RealOf<T>;
    if (in.elements() == 0) return 0;
    const detail::Array<R> a = detail::unaryOp<R, T, ql_abs_t>(in);
    switch (type) {
        case QL_NORM_VECTOR_1:
            return vectorNorm(a, 1);
        case QL_NORM_VECTOR_INF:
            return vectorNorm(a, kInf);
        case QL_NORM_VECTOR_2:
            return vectorNorm(a, 2);
        case QL_NORM_VECTOR_P:
            return vectorNorm(a, p);
        case QL_NORM_MATRIX_1:
            return matrixNorm(a, 1);
        case QL_NORM_MATRIX_INF:
            return matrixNorm(a, kInf);
        default:
            return lpqNorm(a, p, q);
    }
}

}  // namespace

ql_err ql_norm(double *out, const ql_array in, const ql_norm_type type, const double p,
               const double q) {
    // A failure after the checks of the input leaves 0 in *out.
    return frame([&] {
        QL_ARG_ASSERT(0, out != nullptr);
        const common::ArrayInfo &i_info = getInfo(in);
        linalg::refuseBatch(i_info, linalg::kSolveBatch);
        QL_ARG_ASSERT(1, i_info.isFloating());
        *out = 0;
        const int kind = enumArg(type);
        if (kind < QL_NORM_VECTOR_1 || kind > QL_NORM_MATRIX_L_PQ || kind == QL_NORM_MATRIX_2)
            unsupportedNorm();
        *out = dispatchType<linalg::Types>(i_info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return norm<T>(asArray<T>(in), kind, p, q);
        });
    });
}
