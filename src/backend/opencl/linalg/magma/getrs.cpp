// The LU solve: B is read to the host once to apply the row interchanges
// (before the solves for A X = B, after them for the transposed solves) and
// the two triangular solves run on the device.
#include <linalg/magma/getrs.hpp>

#include <linalg/host_lapack.hpp>

#include <algorithm>

namespace opencl {

// A = P L U turns A X = B into L U X = P^T B, so the plain solve permutes B, then goes through L
// and U. The transposed system is U^T L^T P^T X = B, which takes the same steps backwards. L and U
// share dA, and the triangle and diagonal flags of each solve pick out one of them.
template <typename T>
int magma_getrs_gpu(magma_trans_t trans, int n, int nrhs, cl_mem dA, size_t dA_offset, int ldda,
                    const int *ipiv, cl_mem dB, size_t dB_offset, int lddb, cl_command_queue queue,
                    int *info) {
    *info = 0;
    // The codes count arguments with the offsets left out, which makes ldda the fifth and lddb the
    // eighth.
    if (trans != MagmaNoTrans && trans != MagmaTrans && trans != MagmaConjTrans)
        *info = -1;
    else if (n < 0)
        *info = -2;
    else if (nrhs < 0)
        *info = -3;
    else if (ldda < std::max(1, n))
        *info = -5;
    else if (lddb < std::max(1, n))
        *info = -8;
    if (*info != 0 || n == 0 || nrhs == 0) return *info;

    // Holds all of B packed, with leading dimension n instead of lddb.
    MagmaHostBuffer<T> work;
    if (work.allocate(n * nrhs) != 0) return *info = kMagmaHostAllocFailed;
    const T one = magma_one<T>();
    // The conjugate transpose of a real matrix is its transpose.
    const clblasTranspose t =
        trans == MagmaNoTrans
            ? clblasNoTrans
            : (trans == MagmaTrans || magma_is_real<T>() ? clblasTrans : clblasConjTrans);
    // Direction 1 performs the swaps from first to last, -1 from last to first, which undoes them.
    // With pivots 3, 3, 3 the rows a, b, c become c, a, b going forward, and the backward pass
    // restores a, b, c. The pivots must number rows of the whole matrix from 1.
    auto interchange = [&](int direction) {
        magma_getmatrix<T>(n, nrhs, dB, dB_offset, lddb, work.get(), n, queue);
        magma_lapacke_checked(cpu::laswpHost<T>(nrhs, work.get(), n, 1, n, ipiv, direction));
        magma_setmatrix<T>(n, nrhs, work.get(), n, dB, dB_offset, lddb, queue);
    };
    if (trans == MagmaNoTrans) {
        interchange(1);
        gpu_trsm<T>(clblasLeft, clblasLower, clblasNoTrans, clblasUnit, n, nrhs, one, dA, dA_offset,
                    ldda, dB, dB_offset, lddb, queue);
        // U's own diagonal divides here and is not tested for zeros, so the caller has to look at
        // the factorization's info first.
        gpu_trsm<T>(clblasLeft, clblasUpper, clblasNoTrans, clblasNonUnit, n, nrhs, one, dA,
                    dA_offset, ldda, dB, dB_offset, lddb, queue);
    } else {
        gpu_trsm<T>(clblasLeft, clblasUpper, t, clblasNonUnit, n, nrhs, one, dA, dA_offset, ldda,
                    dB, dB_offset, lddb, queue);
        gpu_trsm<T>(clblasLeft, clblasLower, t, clblasUnit, n, nrhs, one, dA, dA_offset, ldda, dB,
                    dB_offset, lddb, queue);
        interchange(-1);
    }
    return *info;
}

#define QL_MAGMA_GETRS_INSTANCE_(CODE, ...)                                                        \
    template int magma_getrs_gpu<TypeOf<CODE>>(magma_trans_t, int, int, cl_mem, size_t, int,       \
                                               const int *, cl_mem, size_t, int, cl_command_queue, \
                                               int *);
QL_LAPACK_TYPES(QL_MAGMA_GETRS_INSTANCE_)
#undef QL_MAGMA_GETRS_INSTANCE_

}  // namespace opencl
