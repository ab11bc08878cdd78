// Vector and matrix norms of both backends, composed from element-wise nodes
// (magnitude, power, product) and reductions; each reduction evaluates its
// tree in one fused kernel. Single-precision inputs are computed in single
// precision.
#include <linalg/linalg.hpp>
#include <tables/instances.hpp>

#include <array/reduce.hpp>
#include <contract.hpp>

#include <cmath>
#include <limits>

namespace QL_BACKEND {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

template <typename R>
Array<R> power(const Array<R> &base, double exponent) {
    const Array<R> e = constantArray<R>(base.dims(), static_cast<R>(exponent));
    return binaryOp<R, R, ql_pow_t>(base, e, base.dims());
}

// (sum of a)^(1/p), the root taken in R.
template <typename R>
double root(R sum, double p) {
    return static_cast<double>(std::pow(sum, static_cast<R>(1.0 / p)));
}

template <typename R>
double vectorNorm(const Array<R> &a, double p) {
    if (p == 1) return reduce_all<ql_add_t, R, R>(a);
    if (p == kInf) return reduce_all<ql_max_t, R, R>(a);
    if (p == 2) {
        const Array<R> squares = binaryOp<R, R, ql_mul_t>(a, a, a.dims());
        return static_cast<double>(std::sqrt(reduce_all<ql_add_t, R, R>(squares)));
    }
    return root(reduce_all<ql_add_t, R, R>(power(a, p)), p);
}

// The largest column sum (dim 0) or the largest row sum (dim 1).
template <typename R>
double matrixNorm(const Array<R> &a, int dim) {
    return reduce_all<ql_max_t, R, R>(reduce<ql_add_t, R, R>(a, dim));
}

template <typename R>
double lpqNorm(const Array<R> &a, double p, double q) {
    const Array<R> columns = p == 1 ? reduce<ql_add_t, R, R>(a, 0)
                                    : power(reduce<ql_add_t, R, R>(power(a, p), 0), 1.0 / p);
    if (q == 1) return reduce_all<ql_add_t, R, R>(columns);
    return root(reduce_all<ql_add_t, R, R>(power(columns, q)), q);
}

}  // namespace

template <typename T>
double norm(const Array<T> &in, ql_norm_type type, double p, double q) {
    using R = RealOf<T>;
    if (in.elements() == 0) return 0;
    const Array<R> a = unaryOp<R, T, ql_abs_t>(in);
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
            return matrixNorm(a, 0);
        case QL_NORM_MATRIX_INF:
            return matrixNorm(a, 1);
        default:
            return lpqNorm(a, p, q);
    }
}

QL_INSTANCES(norm, QL_LAPACK_TYPES)

}  // namespace QL_BACKEND
