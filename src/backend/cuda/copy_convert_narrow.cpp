// Converting copies from the 8- and 16-bit types.
#include <copy_convert.hpp>

namespace cuda {
QL_INSTANTIATE_CONVERSIONS_FROM_REAL(char)
QL_INSTANTIATE_CONVERSIONS_FROM_REAL(uchar)
QL_INSTANTIATE_CONVERSIONS_FROM_REAL(short)
QL_INSTANTIATE_CONVERSIONS_FROM_REAL(ushort)
}  // namespace cuda
