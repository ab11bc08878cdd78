// The feedback recursion of IIR filtering, written once for both backends.
#include <signal/filter.hpp>
#include <tables/instances.hpp>

#include <tables/type_table.hpp>

namespace QL_BACKEND {

template <typename T>
Array<T> iir(const Array<T> &c, const Array<T> &a, dim_t len) {
    ql::dim4 ydims = c.dims();
    ydims[0] = len;
    Array<T> y = emptyArray<T>(ydims);
    const InParam<T> cParam = c;
    const InParam<T> aParam = a;
    kernel::iir<T>(y, cParam, aParam);
    return y;
}

QL_INSTANCES(iir, QL_IIR_TYPES)

}  // namespace QL_BACKEND
