// Row interchanges on the device of a matrix held row-wise (transposed).
#pragma once

#include <linalg/magma/magma_common.hpp>

namespace opencl {

// The pivots one launch carries.
constexpr int MAX_PIVOTS = 32;

// For k = k1 ... k2 (1-based, in this order) exchanges rows k and
// ipiv[(k - 1) * inci] of the matrix whose row r starts at element
// dAT_offset + r * lddat, over its first n columns. Nothing is done unless
// n >= 1, k1 >= 1, k2 >= 1 and inci >= 1. Queued on the active queue.
template <typename T>
void magma_laswp(int n, cl_mem dAT, size_t dAT_offset, int lddat, int k1, int k2, const int *ipiv,
                 int inci, cl_command_queue queue);

}  // namespace opencl
