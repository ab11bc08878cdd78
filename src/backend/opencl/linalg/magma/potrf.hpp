// The hybrid Cholesky factorization of a matrix in device memory.
#pragma once

#include <linalg/magma/magma_common.hpp>

namespace opencl {

// Factors the n x n matrix at (dA, dA_offset, ldda) in place: A = U^H U for
// MagmaUpper, A = L L^H for MagmaLower; only that triangle is read and
// written. Diagonal blocks are factored on the host, the rest is updated on
// the device on queue; all of its work has finished when it returns. info
// (also returned): 0; k > 0 when the leading minor of order k is not
// positive definite (the factorization stops there); -1 for an invalid
// uplo, -2 for n < 0, -4 for ldda < max(1, n), -112 when the host work
// area cannot be allocated.
template <typename T>
int magma_potrf_gpu(magma_uplo_t uplo, int n, cl_mem dA, size_t dA_offset, int ldda,
                    cl_command_queue queue, int *info);

}  // namespace opencl
