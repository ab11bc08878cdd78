// Instances of the OpenCL reduction for ql_add_t that sum the narrow integer
// types in double.
#include <kernel/reduce_impl.hpp>

namespace opencl {
namespace kernel {

#define QL_INSTANTIATE(Ti, To) QL_OPENCL_REDUCE_INSTANTIATE(ql_add_t, Ti, To)
QL_REDUCE_WIDE_SUM_PAIRS(QL_INSTANTIATE)
#undef QL_INSTANTIATE

}  // namespace kernel
}  // namespace opencl
