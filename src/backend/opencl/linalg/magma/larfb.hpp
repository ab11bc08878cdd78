// The application of a block reflector to a device matrix.
#pragma once

#include <linalg/magma/magma_common.hpp>

namespace opencl {

// C := H C or H^H C (side MagmaLeft), C H or C H^H (any other side), for
// H = I - V T V^H: trans MagmaNoTrans applies H, any other value H^H;
// direct MagmaForward reads T's upper triangle, any other value its lower
// one; storev MagmaColumnwise holds V as m x k (left) or n x k (right), any
// other value holds V^H. V's unit diagonal and zeros are read as stored. W
// (n x k left, m x k right) is work. Three device BLAS calls are queued on
// queue and not waited for. Returns 0, or for a refused argument -5 (m),
// -6 (n), -7 (k), -9 (lddv), -11 (lddt), -13 (lddc), -15 (ldwork).
template <typename T>
int magma_larfb_gpu(magma_side_t side, magma_trans_t trans, magma_direct_t direct,
                    magma_storev_t storev, int m, int n, int k, cl_mem dV, size_t dV_offset,
                    int lddv, cl_mem dT, size_t dT_offset, int lddt, cl_mem dC, size_t dC_offset,
                    int lddc, cl_mem dwork, size_t dwork_offset, int ldwork,
                    cl_command_queue queue);

}  // namespace opencl
