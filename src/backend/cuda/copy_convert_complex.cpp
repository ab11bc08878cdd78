// Converting copies from the complex types, and the refusal of complex to
// real.
#include <copy_convert.hpp>
#include <tables/instances.hpp>

namespace cuda {

QL_INSTANTIATE_CONVERSIONS_FROM_COMPLEX(c64)
QL_INSTANTIATE_CONVERSIONS_FROM_COMPLEX(c32)

#define QL_REFUSE(IN, OUT)                                                                     \
    template <>                                                                                \
    void copyArray<TypeOf<IN>, TypeOf<OUT>>(Array<TypeOf<OUT>> &, const Array<TypeOf<IN>> &) { \
        QL_SUPPORT_ERROR("CUDA");                                                              \
    }

QL_FOR_CODES(QL_REFUSE, c32, QL_CODES_REAL)
QL_FOR_CODES(QL_REFUSE, c64, QL_CODES_REAL)

#undef QL_REFUSE

}  // namespace cuda
