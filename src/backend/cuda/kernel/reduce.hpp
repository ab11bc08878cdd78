// The CUDA reductions below the entry points: the dimension dispatcher and
// the whole-array reduction, instantiated per operator in kernel/reduce_*.cu
// for the type pairs listed here. The operators themselves are the shared
// table of reduce_ops.hpp.
#pragma once

#include <Param.hpp>
#include <reduce_complex.hpp>
#include <types.hpp>

#include <tables/optypes.hpp>
#include <reduce_ops.hpp>

#include <cuda_runtime.h>

namespace cuda {
namespace kernel {

// Writes the reduction of in along dim (0 to 3) under op into out, whose
// extents are in's with 1 along dim; on the active device's stream, not
// waited for (except in synchronous mode). One or two passes.
template <typename Ti, typename To, ql_op_t op>
void reduce(Param<To> out, CParam<Ti> in, int dim, bool change_nan, double nanval);

// The reduction of every element of in, on the host once the device is done.
template <typename Ti, typename To, ql_op_t op>
To reduce_all(CParam<Ti> in, bool change_nan, double nanval);

}  // namespace kernel
}  // namespace cuda
