// Instances of the CUDA reduction for ql_or_t.
#include <kernel/reduce_kernels.hpp>

namespace cuda {
namespace kernel {

#define QL_INSTANTIATE(Ti, To) QL_CUDA_REDUCE_INSTANTIATE(ql_or_t, Ti, To)
QL_REDUCE_FLAG_PAIRS(QL_INSTANTIATE)
#undef QL_INSTANTIATE

}  // namespace kernel
}  // namespace cuda
