// The hybrid reduction of a general matrix to bidiagonal form, and its
// panel step.
#pragma once

#include <linalg/library.hpp>
#include <linalg/magma/magma_common.hpp>

namespace opencl {

// The panel width of the bidiagonal reduction, and the order below which
// the rest of the matrix is reduced on the host.
template <typename T>
constexpr int magma_gebrd_block_size() {
    return 32;
}
constexpr int kMagmaGebrdCrossover = 128;

// Q^H A P = B of the m x n host matrix a (leading dimension lda; the
// allocation holds one column more, which the host library's complex
// matrix-vector kernel reads past a reflector stored along a row), upper
// bidiagonal for m >= n, lower otherwise, in the host library's layout (d,
// e, tauq, taup and the reflectors in a). dA (dA_offset, ldda) holds the same
// matrix on the device, or is given it first with upload; the trailing
// updates of panels of magma_gebrd_block_size columns run there while
// min(m, n) - i > 128, the rest is reduced on the host. work has lwork
// elements, at least (m + n) * nb; lwork -1 asks for that length in
// work[0]. info (also returned): 0; -1 for m < 0, -2 for n < 0, -4 for
// lda < max(1, m), -10 for a short lwork, -113 when the device work area
// cannot be made.
template <typename T>
int magma_gebrd_hybrid(int m, int n, T *a, int lda, cl_mem dA, size_t dA_offset, int ldda,
                       RealOf<T> *d, RealOf<T> *e, T *tauq, T *taup, T *work, int lwork,
                       cl_command_queue queue, int *info, bool upload);

// The first nb rows and columns of the m x n matrix reduced to bidiagonal
// form, with the m x nb X and n x nb Y of the update A - V Y^H - X U^H (the
// host library's panel step). The two products with the trailing matrix
// run on the device copy dA, whose panel rows and columns receive the
// reflectors; dX and dY (leading dimensions ldx and ldy) are device space
// for X and Y. The queue is finished on return. Returns 0.
template <typename T>
int magma_labrd_gpu(int m, int n, int nb, T *a, int lda, cl_mem dA, size_t dA_offset, int ldda,
                    RealOf<T> *d, RealOf<T> *e, T *tauq, T *taup, T *x, int ldx, cl_mem dX,
                    size_t dX_offset, int lddx, T *y, int ldy, cl_mem dY, size_t dY_offset,
                    int lddy, cl_command_queue queue);

}  // namespace opencl
