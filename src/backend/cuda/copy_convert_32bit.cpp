// Converting copies from the 32-bit types.
#include <copy_convert.hpp>

namespace cuda {
QL_INSTANTIATE_CONVERSIONS_FROM_REAL(s32)
QL_INSTANTIATE_CONVERSIONS_FROM_REAL(u32)
QL_INSTANTIATE_CONVERSIONS_FROM_REAL(f32)
}  // namespace cuda
