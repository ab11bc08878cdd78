// The hybrid QR that keeps its block-reflector factors on the device.
// Panels of nb columns are downloaded, factored on the host with their
// triangular factor T, and uploaded with their diagonal block written out
// as the unit triangle of the reflectors (R's part goes to dT), so that the
// device can apply them as they stand; one panel of look-ahead lets the
// large trailing update run while the host factors the next panel.
#include <linalg/magma/geqrf3.hpp>

#include <linalg/host_lapack.hpp>
#include <linalg/magma/larfb.hpp>

#include <algorithm>
#include <climits>
#include <exception>

namespace opencl {

template <typename T>
void magma_extract_r_block(int ib, T *a, int lda, T *r) {
    const T one = magma_one<T>(), zero = magma_scalar<T>(0.0);
    for (int c = 0; c < ib; ++c) {
        T *col = a + size_t(c) * size_t(lda);
        T *rcol = r + size_t(c) * size_t(ib);
        for (int row = 0; row <= c; ++row) rcol[row] = col[row];
        for (int row = c + 1; row < ib; ++row) rcol[row] = zero;
        for (int row = 0; row < c; ++row) col[row] = zero;
        col[c] = one;
    }
}

namespace {

// A block reflector with arguments the factorization chose itself.
void checkUpdate(int result) {
    if (result != 0) QL_ERROR("The block reflector refused an argument", QL_ERR_INTERNAL);
}

}  // namespace

template <typename T>
int magma_geqrf3_gpu(int m, int n, cl_mem dA, size_t dA_offset, int ldda, T *tau, cl_mem dT,
                     size_t dT_offset, cl_command_queue queue, int *info) {
    *info = 0;
    if (m < 0)
        *info = -1;
    else if (n < 0)
        *info = -2;
    else if (ldda < std::max(1, m))
        *info = -4;
    const int k = std::min(m, n);
    if (*info != 0 || k == 0) return *info;

    const int nb = magma_geqrf_block_size<T>(m);
    auto at = [&](int r, int c) { return dA_offset + size_t(r) + size_t(c) * size_t(ldda); };
    auto tAt = [&](int c) { return dT_offset + size_t(c) * size_t(nb); };
    const size_t rAt = dT_offset + size_t(k) * size_t(nb);
    const size_t workAt = dT_offset + 2 * size_t(k) * size_t(nb);
    const bool blocked = 1 < nb && nb < k;
    int last = 0;
    if (blocked)
        while (last < k - nb) last += nb;
    const int lastRows = m - last, lastCols = n - last;

    // The panel area (m x nb), the host library's work area (n x nb) and
    // the copy of the current R block (nb x nb); the last panel, factored
    // in one piece, takes the work its query asks for.
    const size_t panelLength = size_t(m) * size_t(nb), lapackLength = size_t(n) * size_t(nb);
    const size_t lastWork = size_t(cpu::geqrfWorkSize<T>(lastRows, lastCols));
    const size_t lwork = std::max(panelLength + lapackLength + size_t(nb) * size_t(nb),
                                  size_t(lastRows) * size_t(lastCols) + lastWork);
    if (lwork > size_t(INT_MAX)) return *info = kMagmaHostAllocFailed;
    MagmaHostBuffer<T> host;
    if (host.allocate(int(lwork)) != 0) return *info = kMagmaHostAllocFailed;
    T *const work = host.get();
    T *const lapackArea = work + panelLength;
    T *const rBlock = lapackArea + lapackLength;
    std::fill(rBlock, rBlock + size_t(nb) * size_t(nb), magma_scalar<T>(0.0));

    const FinishOnThrow finish(queue);
    MagmaEvent panelEvent, rEvent;
    int prev = 0, prevWidth = 0;
    if (blocked) {
        for (int i = 0; i < k - nb; i += nb) {
            const int ib = std::min(nb, k - i), rows = m - i;
            T *const panel = work + i;
            magma_getmatrix_async<T>(rows, ib, dA, at(i, i), ldda, panel, m, queue,
                                     panelEvent.slot());
            if (i > 0) {
                // The rest of the previous panel's update, and its R block,
                // while this panel is factored on the host.
                checkUpdate(magma_larfb_gpu<T>(
                    MagmaLeft, MagmaConjTrans, MagmaForward, MagmaColumnwise, m - prev,
                    n - prev - 2 * prevWidth, prevWidth, dA, at(prev, prev), ldda, dT, tAt(prev),
                    nb, dA, at(prev, prev + 2 * prevWidth), ldda, dT, workAt, n, queue));
                magma_setmatrix_async<T>(prevWidth, prevWidth, rBlock, prevWidth, dT,
                                         rAt + size_t(prev) * size_t(nb), nb, queue, rEvent.slot());
            }
            panelEvent.sync();
            magma_lapacke_checked(
                cpu::geqrfHost<T>(rows, ib, panel, m, tau + i, lapackArea, int(lapackLength)));
            magma_lapacke_checked(cpu::larftHost<T>(rows, ib, panel, m, tau + i, lapackArea, ib));
            rEvent.sync();
            magma_extract_r_block<T>(ib, panel, m, rBlock);
            magma_setmatrix<T>(rows, ib, panel, m, dA, at(i, i), ldda, queue);
            magma_setmatrix<T>(ib, ib, lapackArea, ib, dT, tAt(i), nb, queue);
            const bool lookAhead = i + nb < k - nb;
            checkUpdate(magma_larfb_gpu<T>(MagmaLeft, MagmaConjTrans, MagmaForward, MagmaColumnwise,
                                           rows, lookAhead ? ib : n - i - ib, ib, dA, at(i, i),
                                           ldda, dT, tAt(i), nb, dA, at(i, i + ib), ldda, dT,
                                           workAt, n, queue));
            if (!lookAhead)
                magma_setmatrix<T>(ib, ib, rBlock, ib, dT, rAt + size_t(i) * size_t(nb), nb, queue);
            prev = i;
            prevWidth = ib;
        }
    }

    magma_getmatrix<T>(lastRows, lastCols, dA, at(last, last), ldda, work, lastRows, queue);
    magma_lapacke_checked(cpu::geqrfHost<T>(lastRows, lastCols, work, lastRows, tau + last,
                                            work + size_t(lastRows) * size_t(lastCols),
                                            int(lwork - size_t(lastRows) * size_t(lastCols))));
    magma_setmatrix<T>(lastRows, lastCols, work, lastRows, dA, at(last, last), ldda, queue);
    return *info;
}

#define QL_MAGMA_GEQRF3_INSTANCE_(CODE, ...)                                                   \
    template int magma_geqrf3_gpu<TypeOf<CODE>>(int, int, cl_mem, size_t, int, TypeOf<CODE> *, \
                                                cl_mem, size_t, cl_command_queue, int *);      \
    template void magma_extract_r_block<TypeOf<CODE>>(int, TypeOf<CODE> *, int, TypeOf<CODE> *);
QL_LAPACK_TYPES(QL_MAGMA_GEQRF3_INSTANCE_)
#undef QL_MAGMA_GEQRF3_INSTANCE_

}  // namespace opencl
