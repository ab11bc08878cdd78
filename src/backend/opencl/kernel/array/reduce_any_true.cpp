// Instances of the OpenCL reduction for ql_or_t.
#include <kernel/array/reduce_impl.hpp>

namespace opencl {
namespace kernel {

QL_REDUCE_INSTANCES(reduce, QL_REDUCE_LAUNCH_ARGS, ql_or_t)
QL_REDUCE_INSTANCES(reduce_all, QL_REDUCE_LAUNCH_ARGS, ql_or_t)

}  // namespace kernel
}  // namespace opencl
