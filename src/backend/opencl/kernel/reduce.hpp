// The OpenCL reductions below the entry points: the dimension dispatcher and
// the whole-array reduction, instantiated per operator in kernel/reduce_*.cpp
// for the type pairs of reduce_ops.hpp (definitions: reduce_impl.hpp).
#pragma once

#include <Param.hpp>
#include <reduce_complex.hpp>

#include <tables/optypes.hpp>

namespace opencl {
namespace kernel {

// Writes the reduction of in along dim (0 to 3) under op into out, whose
// extents are in's with 1 along dim; enqueued on the active queue, not
// waited for. One or two passes.
template <typename Ti, typename To, ql_op_t op>
void reduce(Param out, Param in, int dim, int change_nan, double nanval);

// The reduction of every element of in, on the host once the queue is done.
template <typename Ti, typename To, ql_op_t op>
To reduce_all(Param in, int change_nan, double nanval);

}  // namespace kernel
}  // namespace opencl
