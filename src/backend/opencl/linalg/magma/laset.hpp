// Fills of device matrices: a value on the diagonal and another off it,
// over the whole matrix or one triangle.
#pragma once

#include <linalg/magma/magma_common.hpp>

namespace opencl {

// The parts of a matrix the fill kernels write.
enum class LasetPart { Full, Lower, Upper };

namespace kernel {

// Sets the part of the m x n matrix at (dA, dA_offset, ldda): diag where
// i = j, offdiag elsewhere in it (Lower: i > j, Upper: i < j, Full: every
// other element). Takes m >= 1, n >= 1 and ldda >= m; the program is built
// once per device and element type. Queued on the active queue, not waited
// for. A matrix that does not fit its buffer throws QlError 998.
template <typename T, LasetPart part>
void laset(int m, int n, T offdiag, T diag, cl_mem dA, size_t dA_offset, int ldda);

}  // namespace kernel

// The fill of the triangle uplo names (MagmaUpper, MagmaLower, MagmaFull):
// nothing happens for another code, a negative size, ldda < max(1, m) or an
// empty matrix. The queue is not used: the work goes to the active queue,
// which is the queue the callers pass.
template <typename T>
void magma_laset(magma_uplo_t uplo, int m, int n, T offdiag, T diag, cl_mem dA, size_t dA_offset,
                 int ldda, cl_command_queue queue);

}  // namespace opencl
