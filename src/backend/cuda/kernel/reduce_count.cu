// Instances of the CUDA reduction for ql_notzero_t.
#include <kernel/reduce_kernels.hpp>

namespace cuda {
namespace kernel {

#define QL_INSTANTIATE(Ti, To) QL_CUDA_REDUCE_INSTANTIATE(ql_notzero_t, Ti, To)
QL_REDUCE_COUNT_PAIRS(QL_INSTANTIATE)
#undef QL_INSTANTIATE

}  // namespace kernel
}  // namespace cuda
