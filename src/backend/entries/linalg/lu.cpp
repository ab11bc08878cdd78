// LU factorization with partial pivoting of both backends, over the getrf
// seam. A positive info (an exactly zero pivot) is a result: the factor is
// complete and the matrix singular.
#include <linalg/linalg.hpp>
#include <tables/instances.hpp>

#include <contract.hpp>
#include <linalg/layout.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace QL_BACKEND {
namespace {

// The permutation of `rows` rows that the LAPACK interchanges give: row i
// of L U is row perm[i] of the matrix. An interchange outside the matrix
// is a library fault, never a write outside the permutation.
Array<int> pivotToPermutation(const Array<int> &pivot, dim_t rows) {
    if (rows == 0) return emptyArray<int>(ql::dim4(0, 1, 1, 1));
    std::vector<int> perm(static_cast<size_t>(rows));
    for (dim_t i = 0; i < rows; ++i) perm[size_t(i)] = static_cast<int>(i);
    const dim_t k = pivot.elements();
    std::vector<int> ipiv(static_cast<size_t>(k));
    if (k > 0) copyData(ipiv.data(), pivot);
    for (dim_t j = 0; j < k; ++j) {
        const dim_t target = dim_t(ipiv[size_t(j)]) - 1;
        if (target < j || target >= rows)
            QL_ERROR("The LU factorization gave a pivot outside the matrix", QL_ERR_INTERNAL);
        std::swap(perm[size_t(j)], perm[size_t(target)]);
    }
    return arrayFromHostData<int>(ql::dim4(rows, 1, 1, 1), perm.data());
}

}  // namespace

template <typename T>
Array<int> lu_inplace(Array<T> &in, bool convertPivot) {
    const dim_t M = in.dims()[0], N = in.dims()[1], K = std::min(M, N);
    Array<int> pivot = emptyArray<int>(ql::dim4(K, 1, 1, 1));
    if (K > 0) {
        InPlaceMatrix<T> matrix(in);
        lapack::getrf<T>(matrix.get(), pivot);
        matrix.commit();
    }
    return convertPivot ? pivotToPermutation(pivot, M) : pivot;
}

template <typename T>
void lu(Array<T> &lower, Array<T> &upper, Array<int> &pivot, const Array<T> &in) {
    const dim_t M = in.dims()[0], N = in.dims()[1], K = std::min(M, N);
    Array<T> packed = K > 0 ? copyArray<T>(in) : in;
    pivot = lu_inplace<T>(packed, true);
    lower = emptyArray<T>(ql::dim4(M, K, 1, 1));
    upper = emptyArray<T>(ql::dim4(K, N, 1, 1));
    if (K > 0) luSplit<T>(lower, upper, packed);
}

bool isLAPACKAvailable() { return lapack::available(); }

QL_INSTANCES(lu_inplace, QL_LAPACK_TYPES)
QL_INSTANCES(lu, QL_LAPACK_TYPES)

}  // namespace QL_BACKEND
