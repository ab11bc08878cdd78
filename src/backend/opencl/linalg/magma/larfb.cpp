// The block reflector as three device products: W = C^H V (or C V), W
// times the triangular factor, then C minus the rank-k product of V and W.
#include <linalg/magma/larfb.hpp>

#include <algorithm>

namespace opencl {

// For the left side, H C = C - V T V^H C. With W = C^H V this is C - V (W T^H)^H, so the small n x
// k matrix W carries everything between the three products. For the right side, C H = C - (C V T)
// V^H needs no such transposition. dV and dT are only read; dC is overwritten by the last product
// alone.
template <typename T>
int magma_larfb_gpu(magma_side_t side, magma_trans_t trans, magma_direct_t direct,
                    magma_storev_t storev, int m, int n, int k, cl_mem dV, size_t dV_offset,
                    int lddv, cl_mem dT, size_t dT_offset, int lddt, cl_mem dC, size_t dC_offset,
                    int lddc, cl_mem dwork, size_t dwork_offset, int ldwork,
                    cl_command_queue queue) {
    const bool left = side == MagmaLeft, columns = storev == MagmaColumnwise;
    // The checks run in argument order, offsets not counted, and the first failure is returned
    // before anything is queued.
    if (m < 0) return -5;
    if (n < 0) return -6;
    if (k < 0) return -7;
    // A columnwise V has as many rows as the order of H, m on the left and n on the right; a
    // rowwise one has k rows.
    if ((columns && left && lddv < std::max(1, m)) ||
        (columns && side == MagmaRight && lddv < std::max(1, n)) ||
        (storev == MagmaRowwise && lddv < k))
        return -9;
    if (lddt < k) return -11;
    if (lddc < std::max(1, m)) return -13;
    if ((left && ldwork < std::max(1, n)) || (side == MagmaRight && ldwork < std::max(1, m)))
        return -15;
    if (m == 0 || n == 0) return 0;

    const T one = magma_one<T>(), zero = magma_scalar<T>(0.0), negOne = magma_neg_one<T>();
    const clblasTranspose h = magma_conj_trans<T>();
    // Only this triangle of T is referenced, so the other half may hold anything.
    const clblasUplo uplo = direct == MagmaForward ? clblasUpper : clblasLower;
    // opV yields V itself from either storage, and opVt yields V^H.
    const clblasTranspose opV = columns ? clblasNoTrans : h, opVt = columns ? h : clblasNoTrans;
    if (left) {
        // The flag looks inverted because W holds the conjugate transpose of V^H C: applying H
        // multiplies W by T^H, applying H^H multiplies it by T.
        const clblasTranspose tt = trans == MagmaNoTrans ? h : clblasNoTrans;
        // A zero beta makes W's earlier contents irrelevant, so the work area needs no clearing.
        gpu_gemm<T>(h, opV, n, k, m, one, dC, dC_offset, lddc, dV, dV_offset, lddv, zero, dwork,
                    dwork_offset, ldwork, queue);
        // Multiplies W in place, which is why T needs no work area of its own.
        gpu_trmm<T>(clblasRight, uplo, tt, clblasNonUnit, n, k, one, dT, dT_offset, lddt, dwork,
                    dwork_offset, ldwork, queue);
        gpu_gemm<T>(opV, h, m, n, k, negOne, dV, dV_offset, lddv, dwork, dwork_offset, ldwork, one,
                    dC, dC_offset, lddc, queue);
    } else {
        // W = C V is not transposed on this side, so T keeps the sense of trans.
        const clblasTranspose tt = trans == MagmaNoTrans ? clblasNoTrans : h;
        gpu_gemm<T>(clblasNoTrans, opV, m, k, n, one, dC, dC_offset, lddc, dV, dV_offset, lddv,
                    zero, dwork, dwork_offset, ldwork, queue);
        gpu_trmm<T>(clblasRight, uplo, tt, clblasNonUnit, m, k, one, dT, dT_offset, lddt, dwork,
                    dwork_offset, ldwork, queue);
        gpu_gemm<T>(clblasNoTrans, opVt, m, n, k, negOne, dwork, dwork_offset, ldwork, dV,
                    dV_offset, lddv, one, dC, dC_offset, lddc, queue);
    }
    return 0;
}

// The template body is in this source file, so callers such as magma_geqrf3_gpu link against these
// instances.
#define QL_MAGMA_LARFB_INSTANCE_(CODE, ...)                                                        \
    template int magma_larfb_gpu<TypeOf<CODE>>(magma_side_t, magma_trans_t, magma_direct_t,        \
                                               magma_storev_t, int, int, int, cl_mem, size_t, int, \
                                               cl_mem, size_t, int, cl_mem, size_t, int, cl_mem,   \
                                               size_t, int, cl_command_queue);
QL_LAPACK_TYPES(QL_MAGMA_LARFB_INSTANCE_)
#undef QL_MAGMA_LARFB_INSTANCE_

}  // namespace opencl
