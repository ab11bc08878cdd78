// The feedback recursion of IIR filtering, written once for both backends.
#include <signal/filter.hpp>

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

#define QL_INSTANTIATE_IIR(D)                                                                    \
    template Array<TypeOf<D>> iir<TypeOf<D>>(const Array<TypeOf<D>> &, const Array<TypeOf<D>> &, \
                                             dim_t);
QL_IIR_TYPES(QL_INSTANTIATE_IIR)
#undef QL_INSTANTIATE_IIR

}  // namespace QL_BACKEND
