// The converting copies from the 32-bit integer types, float and double.
#include "copy_convert.hpp"

namespace opencl {

#define QL_COPY_IN int
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_COPY_PAIR)
#undef QL_COPY_IN
#define QL_COPY_IN uint
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_COPY_PAIR)
#undef QL_COPY_IN
#define QL_COPY_IN float
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_COPY_PAIR)
#undef QL_COPY_IN
#define QL_COPY_IN double
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_COPY_PAIR)
#undef QL_COPY_IN

}  // namespace opencl
