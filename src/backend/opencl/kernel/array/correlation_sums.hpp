// The four sums of the correlation coefficient in one pass over both columns
// (correlation_sums.cl in the GPU forms, correlation_rows.cl in the CPU
// forms), in place of four evaluated products and their four sums.
#pragma once

#include <Array.hpp>

#include <vector>

namespace opencl {
namespace kernel {

// Sets out to sum dx^2, sum dy^2, sum dx dy and sum (dy - dx b)^2 of the
// columns dx and dy (n x 1, one floating type W) and the 1 x 1 slope b, each
// a 1 x 1 array, and returns true; or returns false having done nothing
// (columns of other lengths, or not dense once evaluated). The values are
// those of the sums of the pending products (their evaluation, then the
// reduction along dimension 0, in the active forms): each sum makes the
// same additions in the same order, and dx, dy and b are evaluated once.
template <typename W>
bool correlationSums(std::vector<Array<W>> &out, const Array<W> &dx, const Array<W> &dy,
                     const Array<W> &slope);

}  // namespace kernel
}  // namespace opencl
