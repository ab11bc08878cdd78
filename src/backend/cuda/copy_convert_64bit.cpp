// Converting copies from the 64-bit real types.
#include <copy_convert.hpp>

namespace cuda {
QL_INSTANTIATE_CONVERSIONS_FROM_REAL(double)
QL_INSTANTIATE_CONVERSIONS_FROM_REAL(intl)
QL_INSTANTIATE_CONVERSIONS_FROM_REAL(uintl)
}  // namespace cuda
