// Matrix and dot products of both backends. The matrix product goes to the
// BLAS seams: gemv when the right operand, after its option, is one column
// that can be read as a vector, gemm otherwise. The dot product is built
// from element-wise nodes and one sum, so the conjugates and the product
// are computed by the reduction's fused kernel.
#include <linalg/linalg.hpp>
#include <tables/instances.hpp>

#include <contract.hpp>
#include <linalg/layout.hpp>
#include <array/reduce.hpp>

namespace QL_BACKEND {
namespace {

void checkOption(ql_mat_prop opt) {
    if (opt != QL_MAT_NONE && opt != QL_MAT_TRANS && opt != QL_MAT_CTRANS)
        QL_ERROR("INVALID ql_mat_prop", QL_ERR_INVALID_ARGUMENT);
}

}  // namespace

template <typename T>
Array<T> matmul(const Array<T> &lhs, const Array<T> &rhs, ql_mat_prop optLhs, ql_mat_prop optRhs) {
    checkOption(optLhs);
    checkOption(optRhs);
    const int aRowDim = optLhs == QL_MAT_NONE ? 0 : 1;
    const int aColDim = optLhs == QL_MAT_NONE ? 1 : 0;
    const int bColDim = optRhs == QL_MAT_NONE ? 1 : 0;
    const dim_t M = lhs.dims()[aRowDim], N = rhs.dims()[bColDim], K = lhs.dims()[aColDim];
    if (M == 0 || N == 0 || K == 0 || lhs.elements() == 0 || rhs.elements() == 0) {
        // An empty inner extent sums nothing: every element is zero.
        Array<T> zeros = constantArray<T>(ql::dim4(M, N, 1, 1), fromReal<T>(0.0));
        zeros.eval();
        return zeros;
    }
    Array<T> out = emptyArray<T>(ql::dim4(M, N, 1, 1));
    const Array<T> A = columnMajor(lhs);
    const Array<T> B = columnMajor(rhs);
    // The right operand as a vector: a column as stored, or a row taken as a
    // column (transposed; conjugate-transposed only where there is nothing
    // to conjugate). A conjugated complex row goes through gemm.
    const bool column = optRhs == QL_MAT_NONE;
    const bool row =
        optRhs == QL_MAT_TRANS || (optRhs == QL_MAT_CTRANS && !common::ComplexTraits<T>::isComplex);
    if (N == 1 && (column || row)) {
        const dim_t incx = column ? 1 : B.strides()[1];
        blas::gemv<T>(optLhs, A, B, incx, out);
    } else {
        blas::gemm<T>(optLhs, optRhs, A, B, out);
    }
    return out;
}

template <typename T>
Array<T> dot(const Array<T> &lhs, const Array<T> &rhs, ql_mat_prop optLhs, ql_mat_prop optRhs) {
    if (lhs.elements() == 0 || rhs.elements() == 0) {
        // The empty sum.
        Array<T> zero = constantArray<T>(ql::dim4(1, 1, 1, 1), fromReal<T>(0.0));
        zero.eval();
        return zero;
    }
    const Array<T> L = optLhs ? unaryOp<T, T, ql_conj_t>(lhs) : lhs;
    const Array<T> R = optRhs ? unaryOp<T, T, ql_conj_t>(rhs) : rhs;
    const Array<T> P = binaryOp<T, T, ql_mul_t>(L, R, L.dims());
    return reduce<ql_add_t, T, T>(P, 0);
}

QL_INSTANCES(matmul, QL_LAPACK_TYPES)
QL_INSTANCES(dot, QL_LAPACK_TYPES)

}  // namespace QL_BACKEND
