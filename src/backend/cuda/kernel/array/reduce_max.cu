// Instances of the CUDA reduction for ql_max_t.
#include <kernel/array/reduce_kernels.hpp>

namespace cuda {
namespace kernel {

QL_REDUCE_INSTANCES(reduce, QL_REDUCE_LAUNCH_ARGS, ql_max_t)
QL_REDUCE_INSTANCES(reduce_all, QL_REDUCE_LAUNCH_ARGS, ql_max_t)

}  // namespace kernel
}  // namespace cuda
