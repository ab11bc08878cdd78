// The factorization transposes hand their matrices, described as kernel
// parameter records over the callers' buffers, to the array transposes.
#include <linalg/magma/transpose.hpp>

#include <Param.hpp>
#include <array/transpose.hpp>

namespace opencl {

template <typename T>
void magma_transpose(int m, int n, cl_mem dA, size_t dA_offset, int ldda, cl_mem dAT,
                     size_t dAT_offset, int lddat, cl_command_queue) {
    if (m < 0 || n < 0 || ldda < m || lddat < n || m == 0 || n == 0) return;
    // Each matrix becomes a four-dimensional array whose second stride is its leading dimension,
    // with the two sizes swapped for the result. A 3 x 2 matrix with ldda = 4 has strides {1, 4,
    // 8, 8}; its 2 x 3 transpose with lddat = 2 has {1, 2, 6, 6}.
    const int inDims[4] = {m, n, 1, 1}, inStrides[4] = {1, ldda, n * ldda, n * ldda};
    const int outDims[4] = {n, m, 1, 1}, outStrides[4] = {1, lddat, m * lddat, m * lddat};
    const Param in = makeParam(dA, int(dA_offset), inDims, inStrides);
    const Param out = makeParam(dAT, int(dAT_offset), outDims, outStrides);
    kernel::transpose<T>(out, in, false);
}

template <typename T>
void magma_transpose_inplace(int n, cl_mem dA, size_t dA_offset, int ldda, cl_command_queue) {
    if (n < 0 || ldda < n || n == 0) return;
    const int dims[4] = {n, n, 1, 1}, strides[4] = {1, ldda, n * ldda, n * ldda};
    // One record is both source and destination, which works because a square matrix keeps its
    // sizes and strides when transposed.
    kernel::transpose_inplace<T>(makeParam(dA, int(dA_offset), dims, strides), false);
}

#define QL_MAGMA_TRANSPOSE_INSTANCE_(CODE, ...)                                                \
    template void magma_transpose<TypeOf<CODE>>(int, int, cl_mem, size_t, int, cl_mem, size_t, \
                                                int, cl_command_queue);                        \
    template void magma_transpose_inplace<TypeOf<CODE>>(int, cl_mem, size_t, int, cl_command_queue);
// The templates are defined in this source file, so callers can link only against the element
// types listed here.
QL_LAPACK_TYPES(QL_MAGMA_TRANSPOSE_INSTANCE_)
#undef QL_MAGMA_TRANSPOSE_INSTANCE_

}  // namespace opencl
