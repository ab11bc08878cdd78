// Converting copies from the complex types, and the refusal of complex to
// real.
#include <copy_convert.hpp>

namespace cuda {

QL_CUDA_PAIRS_FROM_COMPLEX(cdouble, QL_INSTANTIATE_CONVERSION)
QL_CUDA_PAIRS_FROM_COMPLEX(cfloat, QL_INSTANTIATE_CONVERSION)

#define QL_REFUSE(IN, OUT)                                     \
    template <>                                                \
    void copyArray<IN, OUT>(Array<OUT> &, const Array<IN> &) { \
        QL_SUPPORT_ERROR("CUDA");                              \
    }

QL_CUDA_REFUSED_PAIRS_FROM(cfloat, QL_REFUSE)
QL_CUDA_REFUSED_PAIRS_FROM(cdouble, QL_REFUSE)

#undef QL_REFUSE

}  // namespace cuda
