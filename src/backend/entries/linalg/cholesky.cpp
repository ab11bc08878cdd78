// Cholesky factorization of both backends, over the potrf seam. A matrix
// that is not positive definite is no error: info tells it.
#include <linalg/linalg.hpp>
#include <tables/instances.hpp>

#include <contract.hpp>
#include <linalg/layout.hpp>
#include <array/triangle.hpp>

namespace QL_BACKEND {

template <typename T>
int cholesky_inplace(Array<T> &in, bool is_upper) {
    if (in.dims()[0] == 0) return 0;
    InPlaceMatrix<T> matrix(in);
    const int info = lapack::potrf<T>(matrix.get(), is_upper);
    matrix.commit();
    return info;
}

template <typename T>
Array<T> cholesky(int *info, const Array<T> &in, bool is_upper) {
    Array<T> factor = copyArray<T>(in);
    *info = cholesky_inplace<T>(factor, is_upper);
    if (is_upper)
        triangle<T, true, false>(factor, factor);
    else
        triangle<T, false, false>(factor, factor);
    return factor;
}

QL_INSTANCES(cholesky_inplace, QL_LAPACK_TYPES)
QL_INSTANCES(cholesky, QL_LAPACK_TYPES)

}  // namespace QL_BACKEND
