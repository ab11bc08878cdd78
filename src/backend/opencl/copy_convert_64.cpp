// The converting copies from the complex and the 64-bit integer types.
#include "copy_convert.hpp"

namespace opencl {

#define QL_COPY_IN cdouble
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_COPY_PAIR)
#undef QL_COPY_IN
#define QL_COPY_IN cfloat
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_COPY_PAIR)
#undef QL_COPY_IN
#define QL_COPY_IN intl
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_COPY_PAIR)
#undef QL_COPY_IN
#define QL_COPY_IN uintl
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_COPY_PAIR)
#undef QL_COPY_IN

}  // namespace opencl
