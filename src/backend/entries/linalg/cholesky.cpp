// Cholesky factorization of both backends, over the potrf seam. A matrix
// that is not positive definite is no error: info tells it.
#include <linalg/linalg.hpp>

#include <backend_api.hpp>
#include <linalg/layout.hpp>
#include <triangle.hpp>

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

#define QL_INSTANTIATE(CODE, ...)                                             \
    template int cholesky_inplace<TypeOf<CODE>>(Array<TypeOf<CODE>> &, bool); \
    template Array<TypeOf<CODE>> cholesky<TypeOf<CODE>>(int *, const Array<TypeOf<CODE>> &, bool);
QL_LAPACK_TYPES(QL_INSTANTIATE)
#undef QL_INSTANTIATE

}  // namespace QL_BACKEND
