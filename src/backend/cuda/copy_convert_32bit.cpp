// Converting copies from the 32-bit types.
#include <copy_convert.hpp>

namespace cuda {
QL_INSTANTIATE_CONVERSIONS_FROM_REAL(int)
QL_INSTANTIATE_CONVERSIONS_FROM_REAL(uint)
QL_INSTANTIATE_CONVERSIONS_FROM_REAL(float)
}  // namespace cuda
