// Instances of the one-pass squared-deviation sums for the 8- to 32-bit
// integer types, which work in double.
#include <kernel/array/variance_impl.hpp>

namespace cuda {
namespace kernel {
QL_CUDA_VARIANCE_INSTANTIATE(char, double, double)
QL_CUDA_VARIANCE_INSTANTIATE(uchar, double, double)
QL_CUDA_VARIANCE_INSTANTIATE(short, double, double)
QL_CUDA_VARIANCE_INSTANTIATE(ushort, double, double)
QL_CUDA_VARIANCE_INSTANTIATE(int, double, double)
QL_CUDA_VARIANCE_INSTANTIATE(uint, double, double)
}  // namespace kernel
}  // namespace cuda
