// Instances of the one-pass squared-deviation sums for the complex types.
#include <kernel/array/variance_impl.hpp>

namespace cuda {
namespace kernel {
QL_CUDA_VARIANCE_INSTANTIATE(cfloat, cfloat, float)
QL_CUDA_VARIANCE_INSTANTIATE(cdouble, cdouble, double)
}  // namespace kernel
}  // namespace cuda
