// The hybrid Householder QR of a device matrix that keeps the triangular
// factors of its block reflectors on the device, the generation of Q from
// them and the application of Q to a device matrix.
#pragma once

#include <linalg/magma/magma_common.hpp>

namespace opencl {

// A = Q R of the m x n matrix at (dA, dA_offset, ldda), nb =
// magma_geqrf_block_size<T>(m), k = min(m, n). When 1 < nb < k, the panels
// of nb columns that start at i = 0, nb, ... while i < k - nb are factored
// on the host and applied on the device; the rest (columns from the first
// such multiple of nb that ends the loop, or 0) is factored on the host in
// one piece and left in the host library's layout. For a blocked panel at
// column i, dA holds its reflectors with the diagonal block written out as
// a unit lower triangle, and dT (from dT_offset, at least (2k + n) nb
// elements) holds, with leading dimension nb:
//   at i nb:          the ib x ib triangular factor T of its block reflector
//                     (upper triangle);
//   at k nb + i nb:   the ib x ib diagonal block of R (zeros below);
//   from 2 k nb:      work of the trailing updates (n x nb).
// tau (host, k elements) receives the reflectors' scalars. All work on the
// queue is finished on return. info (also returned): 0; -1 for m < 0, -2
// for n < 0, -4 for ldda < max(1, m), -112 when the host work area cannot
// be made.
template <typename T>
int magma_geqrf3_gpu(int m, int n, cl_mem dA, size_t dA_offset, int ldda, T *tau, cl_mem dT,
                     size_t dT_offset, cl_command_queue queue, int *info);

// Copies the upper triangle of the ib x ib panel block a (leading dimension
// lda) with its diagonal into r (leading dimension ib, zeros below the
// diagonal) and writes the unit lower triangle's upper part into a: ones on
// the diagonal, zeros above it.
template <typename T>
void magma_extract_r_block(int ib, T *a, int lda, T *r);

// Overwrites the m x n matrix at (dA, dA_offset, ldda) with the first n
// columns of Q = H(1) ... H(k), from the k reflectors magma_geqrf3_gpu left
// in it (same nb), the host array tau and the T factors at dT + i nb. The
// block of the last reflectors is formed on the host, the others applied on
// the device, last to first; the work is queued on queue and not waited
// for. info (also returned): 0; -1 for m < 0, -2 for n < 0 or n > m, -3 for
// k < 0 or k > n, -5 for ldda < max(1, m), -8 for nb < 1, -112 or -113 when
// a host or device work area cannot be made.
template <typename T>
int magma_ungqr_gpu(int m, int n, int k, cl_mem dA, size_t dA_offset, int ldda, T *tau, cl_mem dT,
                    size_t dT_offset, int nb, cl_command_queue queue, int *info);

// C := Q C, Q^H C (side MagmaLeft), C Q or C Q^H (MagmaRight) for the m x n
// matrix at (dC, dC_offset, lddc), trans MagmaNoTrans or MagmaConjTrans
// (also for the real types, where it is the transpose), Q the product of
// the k reflectors magma_geqrf3_gpu left in (dA, dA_offset, ldda), tau and
// dT with the same nb. The block of the last reflectors is applied on the
// host with the host array hwork of lwork elements, the others on the
// device. lwork = -1 asks for the length: hwork[0] receives it on every
// call (1 for an empty product). info (also returned): 0; -1 side, -2
// trans, -3 m < 0, -4 n < 0, -5 k < 0 or k > the order of Q, -7 ldda below
// the order of Q, -10 lddc < max(1, m), -12 lwork below what the host block
// needs, -14 nb < 1, -113 when the device work area cannot be made.
template <typename T>
int magma_unmqr_gpu(magma_side_t side, magma_trans_t trans, int m, int n, int k, cl_mem dA,
                    size_t dA_offset, int ldda, const T *tau, cl_mem dC, size_t dC_offset, int lddc,
                    T *hwork, int lwork, cl_mem dT, size_t dT_offset, int nb,
                    cl_command_queue queue, int *info);

}  // namespace opencl
