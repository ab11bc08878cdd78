// Instances of the OpenCL reduction for ql_notzero_t.
#include <kernel/reduce_impl.hpp>

namespace opencl {
namespace kernel {

#define QL_INSTANTIATE(Ti, To) QL_OPENCL_REDUCE_INSTANTIATE(ql_notzero_t, Ti, To)
QL_REDUCE_COUNT_PAIRS(QL_INSTANTIATE)
#undef QL_INSTANTIATE

}  // namespace kernel
}  // namespace opencl
