// Scan instances: cdouble cfloat inputs.
#include <kernel/scan_instances.hpp>

namespace cuda {
QL_CUDA_SCAN_INSTANCE(ql_add_t, cdouble, cdouble)
QL_CUDA_SCAN_INSTANCE(ql_add_t, cfloat, cfloat)
}  // namespace cuda
