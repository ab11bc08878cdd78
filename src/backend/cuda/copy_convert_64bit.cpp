// Converting copies from the 64-bit real types.
#include <copy_convert.hpp>

namespace cuda {
QL_INSTANTIATE_CONVERSIONS_FROM_REAL(f64)
QL_INSTANTIATE_CONVERSIONS_FROM_REAL(s64)
QL_INSTANTIATE_CONVERSIONS_FROM_REAL(u64)
}  // namespace cuda
