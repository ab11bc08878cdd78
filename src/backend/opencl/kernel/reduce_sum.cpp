// Instances of the OpenCL reduction for ql_add_t.
#include <kernel/reduce_impl.hpp>

namespace opencl {
namespace kernel {

#define QL_INSTANTIATE(Ti, To) QL_OPENCL_REDUCE_INSTANTIATE(ql_add_t, Ti, To)
QL_REDUCE_SUM_PAIRS(QL_INSTANTIATE)
#undef QL_INSTANTIATE

}  // namespace kernel
}  // namespace opencl
