// The transposes of the hybrid factorizations over raw device matrices,
// never conjugating, queued on the active queue (the queue argument is the
// callers' and is the active one).
#pragma once

#include <linalg/magma/magma_common.hpp>

namespace opencl {

// dAT(j, i) = dA(i, j) for the m x n matrix dA into the n x m matrix dAT;
// nothing is done for m < 0, n < 0, ldda < m, lddat < n, m = 0 or n = 0.
template <typename T>
void magma_transpose(int m, int n, cl_mem dA, size_t dA_offset, int ldda, cl_mem dAT,
                     size_t dAT_offset, int lddat, cl_command_queue queue);

// The leading n x n matrix of dA replaced by its transpose; nothing is done
// for n <= 0 or ldda < n.
template <typename T>
void magma_transpose_inplace(int n, cl_mem dA, size_t dA_offset, int ldda, cl_command_queue queue);

}  // namespace opencl
