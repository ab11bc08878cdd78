// The hybrid LU factorization with partial pivoting of a matrix in device
// memory.
#pragma once

#include <linalg/magma/magma_common.hpp>

namespace opencl {

// A = P L U of the m x n matrix at (dA, dA_offset, ldda), in place (L unit
// lower trapezoidal below the diagonal, U on and above it); ipiv (host,
// min(m, n) ints) receives the 1-based row interchanges. The matrix is held
// transposed on the device while panels are factored on the host and the
// rest is updated on the device, one panel ahead. All work on queue (the
// active queue) has finished when it returns. info (also returned): 0; k > 0
// when U(k, k) (1-based) is exactly zero: the factorization is complete,
// but U is singular; -1 for m < 0, -2 for n < 0, -4 for ldda < max(1, m),
// -112 or -113 when a host or device work area cannot be allocated.
template <typename T>
int magma_getrf_gpu(int m, int n, cl_mem dA, size_t dA_offset, int ldda, int *ipiv,
                    cl_command_queue queue, int *info);

}  // namespace opencl
