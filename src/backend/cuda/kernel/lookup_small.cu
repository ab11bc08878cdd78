// Lookup instances for the index types u8, s16, u16; the nine index types are spread
// over several units so that their many kernels compile in parallel.
#include <kernel/lookup.hpp>

#define QL_INSTANTIATE_LOOKUP_U8(D, ...) QL_CUDA_LOOKUP_INSTANCE(D, u8)
QL_TYPE_TABLE(QL_INSTANTIATE_LOOKUP_U8)
#undef QL_INSTANTIATE_LOOKUP_U8
#define QL_INSTANTIATE_LOOKUP_S16(D, ...) QL_CUDA_LOOKUP_INSTANCE(D, s16)
QL_TYPE_TABLE(QL_INSTANTIATE_LOOKUP_S16)
#undef QL_INSTANTIATE_LOOKUP_S16
#define QL_INSTANTIATE_LOOKUP_U16(D, ...) QL_CUDA_LOOKUP_INSTANCE(D, u16)
QL_TYPE_TABLE(QL_INSTANTIATE_LOOKUP_U16)
#undef QL_INSTANTIATE_LOOKUP_U16
