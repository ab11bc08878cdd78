// Lookup instances for the index types f32; the nine index types are spread
// over several units so that their many kernels compile in parallel.
#include <kernel/lookup.hpp>

#define QL_INSTANTIATE_LOOKUP_F32(D, ...) QL_CUDA_LOOKUP_INSTANCE(D, f32)
QL_TYPE_TABLE(QL_INSTANTIATE_LOOKUP_F32)
#undef QL_INSTANTIATE_LOOKUP_F32
