// Instances of the CUDA reduction for ql_add_t.
#include <kernel/reduce_kernels.hpp>

namespace cuda {
namespace kernel {

#define QL_INSTANTIATE(Ti, To) QL_CUDA_REDUCE_INSTANTIATE(ql_add_t, Ti, To)
QL_REDUCE_SUM_PAIRS(QL_INSTANTIATE)
#undef QL_INSTANTIATE

}  // namespace kernel
}  // namespace cuda
