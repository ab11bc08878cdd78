// Lookup instances for the index types int, uint; the nine index types are
// spread over several units so that their many kernels compile in parallel.
#include <lookup.hpp>

namespace cuda {

#define QL_INSTANTIATE(T)           \
    QL_CUDA_LOOKUP_INSTANCE(T, int) \
    QL_CUDA_LOOKUP_INSTANCE(T, uint)
QL_CUDA_TYPES(QL_INSTANTIATE)
#undef QL_INSTANTIATE

}  // namespace cuda
