// The hybrid LU factorization. The matrix is held transposed (a row of A is
// a contiguous run), so that a row interchange swaps two runs. Each panel
// of nb columns is turned back into column-major order in dAP, read to the
// host, factored there, its interchanges applied to the whole matrix on the
// device, and written back; the device meanwhile finishes the trailing
// update deferred from the previous panel. A matrix whose panel width is not
// below min(m, n) is factored on the host whole.
#include <linalg/magma/getrf.hpp>

#include <linalg/host_lapack.hpp>
#include <linalg/magma/laswp.hpp>
#include <linalg/magma/transpose.hpp>

#include <algorithm>

namespace opencl {
namespace {

// The panel's result: positive for an exactly zero pivot, which LAPACK
// reports and still completes the factorization of. The first such pivot of
// the whole matrix is the routine's info.
void notePivot(int result, int column, int *info) {
    magma_lapacke_checked(result);
    if (result > 0 && *info == 0) *info = result + column;
}

int roundUp32(int x) { return (x + 31) / 32 * 32; }

}  // namespace

template <typename T>
int magma_getrf_gpu(int m, int n, cl_mem dA, size_t dA_offset, int ldda, int *ipiv,
                    cl_command_queue queue, int *info) {
    *info = 0;
    if (m < 0)
        *info = -1;
    else if (n < 0)
        *info = -2;
    else if (ldda < std::max(1, m))
        *info = -4;
    if (*info != 0 || m == 0 || n == 0) return *info;

    const int nb = magma_getrf_block_size<T>(m), mn = std::min(m, n), s = mn / nb;
    if (nb <= 1 || nb >= mn) {
        MagmaHostBuffer<T> work;
        if (work.allocate(m * n) != 0) return *info = kMagmaHostAllocFailed;
        magma_getmatrix<T>(m, n, dA, dA_offset, ldda, work.get(), m, queue);
        notePivot(cpu::getrfHost<T>(m, n, work.get(), m, ipiv), 0, info);
        magma_setmatrix<T>(m, n, work.get(), m, dA, dA_offset, ldda, queue);
        return *info;
    }

    const T one = magma_one<T>(), negOne = magma_neg_one<T>();
    const int maxm = roundUp32(m), maxn = roundUp32(n);
    MagmaBuffer<T> dAP, dATown;
    if (dAP.allocate(nb * maxm) != 0) return *info = kMagmaDeviceAllocFailed;
    cl_mem dAT = dA;
    size_t dAT_offset = dA_offset;
    int lddat = ldda;
    if (m == n) {
        magma_transpose_inplace<T>(m, dA, dA_offset, ldda, queue);
    } else {
        if (dATown.allocate(maxm * maxn) != 0) return *info = kMagmaDeviceAllocFailed;
        dAT = dATown.get();
        dAT_offset = 0;
        lddat = maxn;
        magma_transpose<T>(m, n, dA, dA_offset, ldda, dAT, 0, lddat, queue);
    }
    MagmaHostBuffer<T> work;
    if (work.allocate(maxm * nb) != 0) return *info = kMagmaHostAllocFailed;

    // The first element of block row i, block column k of A in dAT.
    auto blk = [&](int i, int k) {
        return dAT_offset + size_t(i) * size_t(nb) * size_t(lddat) + size_t(k) * size_t(nb);
    };
    const clblasSide right = clblasRight;
    for (int j = 0; j < s; ++j) {
        const int rows = m - j * nb;
        magma_transpose<T>(nb, rows, dAT, blk(j, j), lddat, dAP.get(), 0, maxm, queue);
        magma_getmatrix<T>(rows, nb, dAP.get(), 0, maxm, work.get(), maxm, queue);
        if (j > 0 && n > (j + 1) * nb) {
            gpu_trsm<T>(right, clblasUpper, clblasNoTrans, clblasUnit, n - (j + 1) * nb, nb, one,
                        dAT, blk(j - 1, j - 1), lddat, dAT, blk(j - 1, j + 1), lddat, queue);
            gpu_gemm<T>(clblasNoTrans, clblasNoTrans, n - (j + 1) * nb, rows, nb, negOne, dAT,
                        blk(j - 1, j + 1), lddat, dAT, blk(j, j - 1), lddat, one, dAT,
                        blk(j, j + 1), lddat, queue);
        }
        notePivot(cpu::getrfHost<T>(rows, nb, work.get(), maxm, ipiv + j * nb), j * nb, info);
        for (int i = 0; i < nb; ++i) ipiv[j * nb + i] += j * nb;
        magma_laswp<T>(n, dAT, dAT_offset, lddat, j * nb + 1, (j + 1) * nb, ipiv, 1, queue);
        magma_setmatrix<T>(rows, nb, work.get(), maxm, dAP.get(), 0, maxm, queue);
        magma_transpose<T>(rows, nb, dAP.get(), 0, maxm, dAT, blk(j, j), lddat, queue);
        if (j + 1 < s) {
            // Look-ahead: only the next panel is brought up to date now.
            gpu_trsm<T>(right, clblasUpper, clblasNoTrans, clblasUnit, nb, nb, one, dAT, blk(j, j),
                        lddat, dAT, blk(j, j + 1), lddat, queue);
            gpu_gemm<T>(clblasNoTrans, clblasNoTrans, nb, m - (j + 1) * nb, nb, negOne, dAT,
                        blk(j, j + 1), lddat, dAT, blk(j + 1, j), lddat, one, dAT,
                        blk(j + 1, j + 1), lddat, queue);
        } else {
            if (n > s * nb)
                gpu_trsm<T>(right, clblasUpper, clblasNoTrans, clblasUnit, n - s * nb, nb, one, dAT,
                            blk(j, j), lddat, dAT, blk(j, j + 1), lddat, queue);
            if (n > (j + 1) * nb && m > (j + 1) * nb)
                gpu_gemm<T>(clblasNoTrans, clblasNoTrans, n - (j + 1) * nb, m - (j + 1) * nb, nb,
                            negOne, dAT, blk(j, j + 1), lddat, dAT, blk(j + 1, j), lddat, one, dAT,
                            blk(j + 1, j + 1), lddat, queue);
        }
    }

    const int nb0 = std::min(m - s * nb, n - s * nb);
    if (nb0 > 0) {
        const int rows = m - s * nb;
        magma_transpose<T>(nb0, rows, dAT, blk(s, s), lddat, dAP.get(), 0, maxm, queue);
        magma_getmatrix<T>(rows, nb0, dAP.get(), 0, maxm, work.get(), maxm, queue);
        notePivot(cpu::getrfHost<T>(rows, nb0, work.get(), maxm, ipiv + s * nb), s * nb, info);
        for (int i = 0; i < nb0; ++i) ipiv[s * nb + i] += s * nb;
        magma_laswp<T>(n, dAT, dAT_offset, lddat, s * nb + 1, s * nb + nb0, ipiv, 1, queue);
        magma_setmatrix<T>(rows, nb0, work.get(), maxm, dAP.get(), 0, maxm, queue);
        magma_transpose<T>(rows, nb0, dAP.get(), 0, maxm, dAT, blk(s, s), lddat, queue);
        if (n > s * nb + nb0)
            gpu_trsm<T>(right, clblasUpper, clblasNoTrans, clblasUnit, n - s * nb - nb0, nb0, one,
                        dAT, blk(s, s), lddat, dAT, blk(s, s) + size_t(nb0), lddat, queue);
    }

    if (m == n)
        magma_transpose_inplace<T>(m, dA, dA_offset, ldda, queue);
    else
        magma_transpose<T>(n, m, dAT, 0, lddat, dA, dA_offset, ldda, queue);
    // The work buffers are released on return: the device work that reads
    // them must have finished.
    magma_queue_sync(queue);
    return *info;
}

#define QL_MAGMA_GETRF_INSTANCE_(CODE, ...)                                          \
    template int magma_getrf_gpu<TypeOf<CODE>>(int, int, cl_mem, size_t, int, int *, \
                                               cl_command_queue, int *);
QL_LAPACK_TYPES(QL_MAGMA_GETRF_INSTANCE_)
#undef QL_MAGMA_GETRF_INSTANCE_

}  // namespace opencl
