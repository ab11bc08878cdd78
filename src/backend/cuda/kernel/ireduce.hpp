// Launcher of the CUDA minimum and maximum with index along one dimension.
#pragma once

#include <Param.hpp>
#include <types.hpp>

#include <optypes.hpp>

namespace cuda {
namespace kernel {

// Writes the winner of every line of in along dim (0 to 3) into out and its
// position into loc; out and loc are packed, of in's extents with 1 along
// dim. On the active device's stream, not waited for.
template <typename T, ql_op_t op>
void ireduce(Param<T> out, Param<uint> loc, CParam<T> in, int dim);

}  // namespace kernel
}  // namespace cuda
