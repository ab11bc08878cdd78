// The four sums of the correlation coefficient in one pass over both columns
// (correlation_sums.cl in the GPU forms, correlation_rows.cl in the CPU
// forms), in place of four evaluated products and their four sums.
#pragma once

#include <Array.hpp>
#include <array/statistics.hpp>

#include <vector>

namespace opencl {
namespace kernel {

// Sets out to sum dx^2, sum dy^2, sum dx dy and sum (dy - dx b)^2 of the
// deviations dx and dy of the columns x and y (n x 1, pending or not, of
// one floating type W; CorrelationColumn says how a deviation is taken)
// and the 1 x 1 slope b, each a 1 x 1 array, and returns true; or returns
// false having done nothing (columns of other lengths). The values are
// those of the sums of the pending products of the deviations (their
// evaluation, then the reduction along dimension 0, in the active forms):
// each sum makes the same additions in the same order, and the deviations
// are taken in the pass, none of them stored.
template <typename W>
bool correlationSums(std::vector<Array<W>> &out, const stats::CorrelationColumn<W> &x,
                     const stats::CorrelationColumn<W> &y, const Array<W> &slope);

}  // namespace kernel
}  // namespace opencl
