// Lookup instances for the index types s64, u64; the nine index types are spread
// over several units so that their many kernels compile in parallel.
#include <kernel/lookup.hpp>

#define QL_INSTANTIATE_LOOKUP_S64(D, ...) QL_CUDA_LOOKUP_INSTANCE(D, s64)
QL_TYPE_TABLE(QL_INSTANTIATE_LOOKUP_S64)
#undef QL_INSTANTIATE_LOOKUP_S64
#define QL_INSTANTIATE_LOOKUP_U64(D, ...) QL_CUDA_LOOKUP_INSTANCE(D, u64)
QL_TYPE_TABLE(QL_INSTANTIATE_LOOKUP_U64)
#undef QL_INSTANTIATE_LOOKUP_U64
