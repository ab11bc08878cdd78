// Instances of the OpenCL reduction for ql_add_t.
#include <kernel/array/reduce_impl.hpp>

#include <array/statistics_means.hpp>
#include <tables/instances.hpp>

namespace opencl {
namespace kernel {

QL_REDUCE_INSTANCES(reduce, QL_REDUCE_LAUNCH_ARGS, ql_add_t)
QL_REDUCE_INSTANCES(reduce_all, QL_REDUCE_LAUNCH_ARGS, ql_add_t)
QL_INSTANCES(meansAlong, QL_MEAN_RESCUE_TYPES)

}  // namespace kernel
}  // namespace opencl
