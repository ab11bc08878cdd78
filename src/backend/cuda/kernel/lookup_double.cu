// Lookup instances for the index types f64; the nine index types are spread
// over several units so that their many kernels compile in parallel.
#include <kernel/lookup.hpp>

#define QL_INSTANTIATE_LOOKUP_F64(D, ...) QL_CUDA_LOOKUP_INSTANCE(D, f64)
QL_TYPE_TABLE(QL_INSTANTIATE_LOOKUP_F64)
#undef QL_INSTANTIATE_LOOKUP_F64
