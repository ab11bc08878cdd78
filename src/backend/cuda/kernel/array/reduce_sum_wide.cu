// Instances of the CUDA reduction for ql_add_t that sum the narrow integer
// types in double.
#include <kernel/array/reduce_kernels.hpp>

namespace cuda {
namespace kernel {

QL_INSTANCES_WITH(reduce, QL_REDUCE_WIDE_LAUNCH_ARGS, ql_add_t, QL_REDUCE_WIDE_INPUTS)
QL_INSTANCES_WITH(reduce_all, QL_REDUCE_WIDE_LAUNCH_ARGS, ql_add_t, QL_REDUCE_WIDE_INPUTS)

}  // namespace kernel
}  // namespace cuda
