// The exchange of runs of nb x nb blocks between two device matrices.
#pragma once

#include <linalg/magma/magma_common.hpp>

namespace opencl {
namespace kernel {

// Exchanges, element by element, block b = 0 ... n / nb - 1 of A with
// block b of B, where block b of a matrix X (offset, leading dimension
// lddx, step incx) is the nb x nb block whose element (r, c) lies at
// offset + (b nb + c) lddx + b nb incx + r: step 1 walks the diagonal,
// step 0 blocks stored one after another. Nothing happens when n / nb is
// 0; otherwise n < 0, nb outside 1 ... 1024, a negative step, a leading
// dimension below nb (step (n / nb - 1) + 1) or blocks beyond their buffer
// throw QlError 998 "Invalid configuration" with nothing done (nb = 0
// always). Queued on the active queue, not waited for.
template <typename T>
void swapdblk(int n, int nb, cl_mem dA, size_t dA_offset, int ldda, int inca, cl_mem dB,
              size_t dB_offset, int lddb, int incb);

}  // namespace kernel

// kernel::swapdblk; the queue is not used (the work goes to the active
// queue, which is the queue the callers pass).
template <typename T>
void magma_swapdblk(int n, int nb, cl_mem dA, size_t dA_offset, int ldda, int inca, cl_mem dB,
                    size_t dB_offset, int lddb, int incb, cl_command_queue queue);

}  // namespace opencl
