// Lookup instances for the index types s32, u32; the nine index types are spread
// over several units so that their many kernels compile in parallel.
#include <kernel/lookup.hpp>

#define QL_INSTANTIATE_LOOKUP_S32(D, ...) QL_CUDA_LOOKUP_INSTANCE(D, s32)
QL_TYPE_TABLE(QL_INSTANTIATE_LOOKUP_S32)
#undef QL_INSTANTIATE_LOOKUP_S32
#define QL_INSTANTIATE_LOOKUP_U32(D, ...) QL_CUDA_LOOKUP_INSTANCE(D, u32)
QL_TYPE_TABLE(QL_INSTANTIATE_LOOKUP_U32)
#undef QL_INSTANTIATE_LOOKUP_U32
