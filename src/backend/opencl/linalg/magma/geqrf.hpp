// The hybrid Householder QR factorization of a device matrix, and the
// application of its Q to a device matrix.
#pragma once

#include <linalg/magma/magma_common.hpp>

namespace opencl {

// A = Q R of the m x n matrix at (dA, dA_offset, ldda) in place, in the
// host library's layout: R on and above the diagonal, the reflectors below
// it, their k = min(m, n) scalars in the host array tau. Panels are factored
// on the host; the trailing updates run on queues[1], the panel transfers on
// queues[0] (both in order, on the context and device of dA). Both queues
// are finished on return. info (also returned): 0; -1 for m < 0, -2 for
// n < 0, -4 for ldda < max(1, m), -112 or -113 when a host or device work
// area cannot be made.
template <typename T>
int magma_geqrf2_gpu(int m, int n, cl_mem dA, size_t dA_offset, int ldda, T *tau,
                     cl_command_queue *queues, int *info);

// C := Q C (trans MagmaNoTrans) or Q^H C (MagmaConjTrans; MagmaTrans for
// the real types) for the m x n matrix at (dC, dC_offset, lddc), Q the
// product of the first k reflectors that magma_geqrf2_gpu left in
// (dA, dA_offset, ldda) and the host array tau. Each panel's triangular
// factor is formed on the host, the reflectors are applied on the device on
// queue, which is finished on return. info (also returned): 0; -1 for an
// invalid trans, -2 for m < 0, -3 for n < 0, -4 for k < 0 or k > m, -6 for
// ldda < max(1, m), -9 for lddc < max(1, m), -112 or -113 when a host or
// device work area cannot be made.
template <typename T>
int magma_unmqr2_gpu(magma_trans_t trans, int m, int n, int k, cl_mem dA, size_t dA_offset,
                     int ldda, const T *tau, cl_mem dC, size_t dC_offset, int lddc,
                     cl_command_queue queue, int *info);

// The upper triangle of the ib x ib block a (leading dimension lda) packed
// column by column into stash and replaced by the unit triangle (ones on the
// diagonal, zeros above); the lower triangle for any other uplo (ones on
// the diagonal, zeros below). restore puts the stashed values back.
template <typename T>
void magma_stash_triangle(magma_uplo_t uplo, int ib, T *a, int lda, T *stash);
template <typename T>
void magma_restore_triangle(magma_uplo_t uplo, int ib, T *a, int lda, const T *stash);

}  // namespace opencl
