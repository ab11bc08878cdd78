// Converting copies from the 8- and 16-bit types.
#include <copy_convert.hpp>

namespace cuda {
QL_INSTANTIATE_CONVERSIONS_FROM_REAL(b8)
QL_INSTANTIATE_CONVERSIONS_FROM_REAL(u8)
QL_INSTANTIATE_CONVERSIONS_FROM_REAL(s16)
QL_INSTANTIATE_CONVERSIONS_FROM_REAL(u16)
}  // namespace cuda
