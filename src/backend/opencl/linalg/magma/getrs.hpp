// The solve with the LU factors of the hybrid factorization.
#pragma once

#include <linalg/magma/magma_common.hpp>

namespace opencl {

// Overwrites the n x nrhs matrix at (dB, dB_offset, lddb) with the solution
// of op(A) X = B, op given by trans (MagmaNoTrans, MagmaTrans or
// MagmaConjTrans), from the factors and host pivots (n ints) that
// magma_getrf_gpu left. The interchanges are applied to B on the host, the
// triangular solves run on the device. info (also returned): 0; -1 for an
// invalid trans, -2 for n < 0, -3 for nrhs < 0, -5 for ldda < max(1, n),
// -8 for lddb < max(1, n), -112 when the host work area cannot be made.
template <typename T>
int magma_getrs_gpu(magma_trans_t trans, int n, int nrhs, cl_mem dA, size_t dA_offset, int ldda,
                    const int *ipiv, cl_mem dB, size_t dB_offset, int lddb, cl_command_queue queue,
                    int *info);

}  // namespace opencl
