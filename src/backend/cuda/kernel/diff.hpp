// Launcher of the difference kernels.
#pragma once

#include <Param.hpp>
#include <types.hpp>

namespace cuda {
namespace kernel {

// Writes the first (isDiff2 false) or second difference of in along dim into
// out; indims is the input's number of dimensions (a one-dimensional input
// along dimension 0 runs in blocks of 256 x 1, every other in 16 x 16). An
// output without elements launches nothing.
template <typename T, int dim, bool isDiff2>
void diff(Param<T> out, CParam<T> in, int indims);

}  // namespace kernel
}  // namespace cuda
