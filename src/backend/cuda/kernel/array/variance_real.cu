// Instances of the one-pass squared-deviation sums for the floating and the
// 64-bit integer types.
#include <kernel/array/variance_impl.hpp>

namespace cuda {
namespace kernel {
QL_CUDA_VARIANCE_INSTANTIATE(float, float, float)
QL_CUDA_VARIANCE_INSTANTIATE(double, double, double)
QL_CUDA_VARIANCE_INSTANTIATE(intl, double, double)
QL_CUDA_VARIANCE_INSTANTIATE(uintl, double, double)
}  // namespace kernel
}  // namespace cuda
