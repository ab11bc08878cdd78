// Q from the factors of the QR that keeps its T factors on the device: the
// block of the last reflectors is formed on the host; every other block is
// applied on the device, last to first, to the identity's columns below
// it, with the T factor the factorization left for it.
#include <linalg/magma/geqrf3.hpp>

#include <linalg/host_lapack.hpp>
#include <linalg/magma/larfb.hpp>
#include <linalg/magma/laset.hpp>

#include <algorithm>
#include <climits>

namespace opencl {

template <typename T>
int magma_ungqr_gpu(int m, int n, int k, cl_mem dA, size_t dA_offset, int ldda, T *tau, cl_mem dT,
                    size_t dT_offset, int nb, cl_command_queue queue, int *info) {
    *info = 0;
    // The codes number the arguments without counting the two offsets, so ldda is 5 and nb is 8.
    if (m < 0)
        *info = -1;
    else if (n < 0 || n > m)
        *info = -2;
    else if (k < 0 || k > n)
        *info = -3;
    else if (ldda < std::max(1, m))
        *info = -5;
    else if (nb < 1)
        *info = -8;
    if (*info != 0 || n == 0) return *info;

    auto at = [&](int r, int c) { return dA_offset + size_t(r) + size_t(c) * size_t(ldda); };
    // The device applies reflectors 0 to kk - 1 in whole blocks, the last starting at ki, and the
    // host forms the rest. With k = 100 and nb = 32, ki = 64 and kk = 96, leaving 4; with k = 96
    // they are 32 and 64, leaving a full block. When nb is 1 or at least k, kk stays 0 and the
    // host does everything.
    int ki = 0, kk = 0;
    if (nb > 1 && nb < k) {
        ki = (k - nb - 1) / nb * nb;
        kk = std::min(k, ki + nb);
    }
    const int mRest = m - kk, nRest = n - kk, kRest = k - kk;
    const size_t lwork =
        std::max(size_t(n) * size_t(nb), size_t(cpu::orgqrWorkSize<T>(mRest, nRest, kRest)));
    const size_t lpanel = size_t(mRest) * size_t(nRest);
    // One host allocation holds the workspace followed by the panel, and its length has to fit the
    // int that allocate takes.
    if (lwork + lpanel > size_t(INT_MAX)) return *info = kMagmaHostAllocFailed;
    MagmaHostBuffer<T> host;
    if (host.allocate(int(lwork + lpanel)) != 0) return *info = kMagmaHostAllocFailed;
    T *const work = host.get();
    T *const panel = work + lwork;
    MagmaBuffer<T> dV, dW;
    const int lddwork = std::min(m, n);
    if (size_t(ldda) * size_t(nb) > size_t(INT_MAX) ||
        dV.allocate(int(size_t(ldda) * size_t(nb))) != 0 ||
        dW.allocate((n + 31) / 32 * 32 * nb) != 0)
        return *info = kMagmaDeviceAllocFailed;

    const T zero = magma_scalar<T>(0.0), one = magma_one<T>();
    if (kk < n) {
        magma_getmatrix<T>(mRest, kRest, dA, at(kk, kk), ldda, panel, mRest, queue);
        magma_lapacke_checked(
            cpu::orgqrHost<T>(mRest, nRest, kRest, panel, mRest, tau + kk, work, int(lwork)));
        magma_setmatrix<T>(mRest, nRest, panel, mRest, dA, at(kk, kk), ldda, queue);
        // The host's reflectors do not touch the first kk rows, so these columns stay zero there
        // until the loop below fills them.
        magma_laset<T>(MagmaFull, kk, n - kk, zero, zero, dA, at(0, kk), ldda, queue);
    }
    if (kk > 0) {
        // Going backwards, each block meets columns that are still zero above row i, so only rows
        // and columns from i on need updating.
        for (int i = ki; i >= 0; i -= nb) {
            const int ib = std::min(nb, k - i), mi = m - i;
            // The reflectors are copied out first because the next two calls overwrite their
            // columns with those of the identity.
            magma_copymatrix<T>(mi, ib, dA, at(i, i), ldda, dV.get(), 0, ldda, queue);
            magma_laset<T>(MagmaFull, i, ib, zero, zero, dA, at(0, i), ldda, queue);
            magma_laset<T>(MagmaFull, mi, ib, zero, one, dA, at(i, i), ldda, queue);
            // Each T factor takes nb x nb elements, so with nb = 32 the one for i = 64 starts 2048
            // elements after dT_offset.
            const int r = magma_larfb_gpu<T>(MagmaLeft, MagmaNoTrans, MagmaForward, MagmaColumnwise,
                                             mi, n - i, ib, dV.get(), 0, ldda, dT,
                                             dT_offset + size_t(i) * size_t(nb), nb, dA, at(i, i),
                                             ldda, dW.get(), 0, lddwork, queue);
            if (r != 0) QL_ERROR("The block reflector refused an argument", QL_ERR_INTERNAL);
        }
    }
    return *info;
}

#define QL_MAGMA_UNGQR_INSTANCE_(CODE, ...)                                                        \
    template int magma_ungqr_gpu<TypeOf<CODE>>(int, int, int, cl_mem, size_t, int, TypeOf<CODE> *, \
                                               cl_mem, size_t, int, cl_command_queue, int *);
QL_LAPACK_TYPES(QL_MAGMA_UNGQR_INSTANCE_)
#undef QL_MAGMA_UNGQR_INSTANCE_

}  // namespace opencl
