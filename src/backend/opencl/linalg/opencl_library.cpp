// The library seams of the linear algebra in the OpenCL library. Its BLAS
// and factorizations are not there yet: each seam refuses with QlError 301,
// and isLAPACKAvailable() says false, so callers can tell before they ask.
// The split of a packed LU factor needs no library: two triangles.
#include <linalg/linalg.hpp>

#include <triangle.hpp>
#include <types.hpp>

#include <algorithm>

namespace opencl {
namespace {

[[noreturn]] void notAvailable() {
    QL_ERROR("This linear algebra routine is not yet supported in the OpenCL library",
             QL_ERR_NOT_SUPPORTED);
}

}  // namespace

namespace blas {

template <typename T>
void gemm(ql_mat_prop, ql_mat_prop, const Array<T> &, const Array<T> &, Array<T> &) {
    notAvailable();
}
template <typename T>
void gemv(ql_mat_prop, const Array<T> &, const Array<T> &, dim_t, Array<T> &) {
    notAvailable();
}
template <typename T>
void trsm(const Array<T> &, Array<T> &, ql_mat_prop, bool, bool, bool) {
    notAvailable();
}

}  // namespace blas

namespace lapack {

bool available() { return false; }

template <typename T>
int getrf(Array<T> &, Array<int> &) {
    notAvailable();
}
template <typename T>
int getrs(const Array<T> &, const Array<int> &, Array<T> &) {
    notAvailable();
}
template <typename T>
int potrf(Array<T> &, bool) {
    notAvailable();
}
template <typename T>
int geqrf(Array<T> &, Array<T> &) {
    notAvailable();
}
template <typename T>
int unmqr(ql_mat_prop, const Array<T> &, const Array<T> &, int, Array<T> &) {
    notAvailable();
}
template <typename T>
int gesvd(Array<T> &, Array<RealOf<T>> &, Array<T> &, Array<T> &) {
    notAvailable();
}

}  // namespace lapack

template <typename T>
void luSplit(Array<T> &lower, Array<T> &upper, const Array<T> &packed) {
    const dim_t M = packed.dims()[0], N = packed.dims()[1], K = std::min(M, N);
    const Array<T> left(packed, ql::dim4(M, K, 1, 1), packed.getOffset(), packed.strides());
    const Array<T> top(packed, ql::dim4(K, N, 1, 1), packed.getOffset(), packed.strides());
    triangle<T, false, true>(lower, left);
    triangle<T, true, false>(upper, top);
}

#define QL_INSTANTIATE_SEAMS_(CODE, ...)                                              \
    QL_LIBRARY_SEAM_INSTANCES(CODE)                                                   \
    template void luSplit<TypeOf<CODE>>(Array<TypeOf<CODE>> &, Array<TypeOf<CODE>> &, \
                                        const Array<TypeOf<CODE>> &);
QL_LAPACK_TYPES(QL_INSTANTIATE_SEAMS_)
#undef QL_INSTANTIATE_SEAMS_

}  // namespace opencl
