// The strided packing kernels, one per element type.
#include <kernel/memcopy_kernels.hpp>

namespace cuda {
namespace kernel {
#define QL_INSTANTIATE(T) \
    template void memcopy<T>(T *, const dim_t *, const T *, const dim_t *, const dim_t *, unsigned);
QL_CUDA_TYPES(QL_INSTANTIATE)
#undef QL_INSTANTIATE
}  // namespace kernel
}  // namespace cuda
