// Scan instances: char uchar short ushort inputs.
#include <kernel/scan_instances.hpp>

namespace cuda {
QL_CUDA_SCAN_INSTANCE(ql_notzero_t, char, uint)
QL_CUDA_SCAN_INSTANCE(ql_add_t, uchar, uint)
QL_CUDA_SCAN_INSTANCE(ql_add_t, short, int)
QL_CUDA_SCAN_INSTANCE(ql_add_t, ushort, uint)
}  // namespace cuda
