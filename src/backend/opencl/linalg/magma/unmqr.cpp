// The application of the Q of the QR that keeps its T factors on the
// device: the block of the last reflectors goes through the host library
// (the reflector panel and the rows or columns of C it touches travel to
// the host and back); every other block is one block-reflector update on
// the device with the T factor the factorization left for it.
#include <linalg/magma/geqrf3.hpp>

#include <linalg/host_lapack.hpp>
#include <linalg/magma/larfb.hpp>

#include <algorithm>
#include <climits>

namespace opencl {

template <typename T>
int magma_unmqr_gpu(magma_side_t side, magma_trans_t trans, int m, int n, int k, cl_mem dA,
                    size_t dA_offset, int ldda, const T *tau, cl_mem dC, size_t dC_offset, int lddc,
                    T *hwork, int lwork, cl_mem dT, size_t dT_offset, int nb,
                    cl_command_queue queue, int *info) {
    *info = 0;
    const bool left = side == MagmaLeft, notran = trans == MagmaNoTrans, query = lwork == -1;
    const int nq = left ? m : n, nw = left ? n : m;
    if (side != MagmaLeft && side != MagmaRight)
        *info = -1;
    else if (trans != MagmaNoTrans && trans != MagmaConjTrans)
        *info = -2;
    else if (m < 0)
        *info = -3;
    else if (n < 0)
        *info = -4;
    else if (k < 0 || k > nq)
        *info = -5;
    else if (ldda < std::max(1, nq))
        *info = -7;
    else if (lddc < std::max(1, m))
        *info = -10;
    else if (nb < 1)
        *info = -14;
    const bool empty = m == 0 || n == 0 || k == 0;

    // The host block: the reflectors from ihost on, the rows (left) or
    // columns (right) of C from ihost, and the host library's work (none
    // for a refused panel width).
    const int ihost = nb >= 1 && k > nb ? ((k - nb - 1) / nb + 1) * nb : 0;
    const int ib = k - ihost, mi = left ? m - ihost : m, ni = left ? n : n - ihost;
    const int nqi = left ? mi : ni;
    const char letter = notran ? 'N' : (magma_is_real<T>() ? 'T' : 'C');
    long long need = 0, wanted = (long long)(m - k + nb) * (n + 2LL * nb);
    if (*info == 0 && !empty) {
        const long long panels = (long long)nqi * ib + (long long)mi * ni;
        need = panels + std::max(1, left ? ni : mi);
        const int lapackWork = cpu::ormqrWorkSize<T>(left ? 'L' : 'R', letter, mi, ni, ib);
        wanted = std::max(wanted, panels + std::max<long long>(lapackWork, left ? ni : mi));
        if (!query && lwork < need) *info = -12;
    } else if (*info == 0 && !query && lwork < std::max(1, nw)) {
        *info = -12;
    }
    if (hwork) hwork[0] = magma_scalar<T>(double(std::min<long long>(wanted, INT_MAX)));
    if (*info != 0) return *info;
    if (query) return 0;
    if (empty) {
        if (hwork) hwork[0] = magma_one<T>();
        return 0;
    }

    MagmaBuffer<T> dW;
    if (dW.allocate((nw + 31) / 32 * 32 * nb) != 0) return *info = kMagmaDeviceAllocFailed;

    auto hostStep = [&] {
        T *const hA = hwork, *const hC = hwork + size_t(nqi) * size_t(ib);
        T *const hW = hC + size_t(mi) * size_t(ni);
        const int ic = left ? ihost : 0, jc = left ? 0 : ihost;
        const size_t cAt = dC_offset + size_t(ic) + size_t(jc) * size_t(lddc);
        magma_getmatrix<T>(nqi, ib, dA, dA_offset + size_t(ihost) + size_t(ihost) * size_t(ldda),
                           ldda, hA, nqi, queue);
        magma_getmatrix<T>(mi, ni, dC, cAt, lddc, hC, mi, queue);
        magma_lapacke_checked(
            cpu::ormqrHost<T>(left ? 'L' : 'R', letter, mi, ni, ib, hA, nqi, tau + ihost, hC, mi,
                              hW, int(lwork - size_t(nqi) * size_t(ib) - size_t(mi) * size_t(ni))));
        magma_setmatrix<T>(mi, ni, hC, mi, dC, cAt, lddc, queue);
    };
    auto deviceStep = [&](int i) {
        const int bw = std::min(nb, k - i);
        const int rows = left ? m - i : m, cols = left ? n : n - i;
        const size_t cAt =
            dC_offset + (left ? size_t(i) : size_t(0)) + (left ? 0 : size_t(i)) * size_t(lddc);
        return magma_larfb_gpu<T>(
            side, notran ? MagmaNoTrans : MagmaConjTrans, MagmaForward, MagmaColumnwise, rows, cols,
            bw, dA, dA_offset + size_t(i) + size_t(i) * size_t(ldda), ldda, dT,
            dT_offset + size_t(i) * size_t(nb), nb, dC, cAt, lddc, dW.get(), 0, nw, queue);
    };

    // Q^H from the left and Q from the right take the reflectors in their
    // order, the others last to first.
    const bool forward = (left && !notran) || (!left && notran);
    if (forward) {
        for (int i = 0; i < ihost; i += nb)
            if (const int r = deviceStep(i)) return *info = r;
        hostStep();
    } else {
        hostStep();
        for (int i = ihost - nb; i >= 0; i -= nb)
            if (const int r = deviceStep(i)) return *info = r;
    }
    return *info;
}

#define QL_MAGMA_UNMQR_INSTANCE_(CODE, ...)                                                    \
    template int magma_unmqr_gpu<TypeOf<CODE>>(                                                \
        magma_side_t, magma_trans_t, int, int, int, cl_mem, size_t, int, const TypeOf<CODE> *, \
        cl_mem, size_t, int, TypeOf<CODE> *, int, cl_mem, size_t, int, cl_command_queue, int *);
QL_LAPACK_TYPES(QL_MAGMA_UNMQR_INSTANCE_)
#undef QL_MAGMA_UNMQR_INSTANCE_

}  // namespace opencl
