// Instances of the OpenCL reduction for ql_min_t.
#include <kernel/reduce_impl.hpp>

namespace opencl {
namespace kernel {

#define QL_INSTANTIATE(Ti, To) QL_OPENCL_REDUCE_INSTANTIATE(ql_min_t, Ti, To)
QL_REDUCE_SAME_PAIRS(QL_INSTANTIATE)
#undef QL_INSTANTIATE

}  // namespace kernel
}  // namespace opencl
