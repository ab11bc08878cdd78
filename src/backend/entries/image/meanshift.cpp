// The mean-shift filter, written once for both backends.
#include <image/meanshift.hpp>
#include <image/smoothing_types.hpp>

#include <tables/type_table.hpp>

namespace QL_BACKEND {

template <typename T, bool isColor>
Array<T> meanshift(const Array<T> &in, const float &s_sigma, const float &c_sigma,
                   const unsigned iter) {
    Array<T> out = emptyArray<T>(in.dims());
    kernel::meanshift<T, isColor>(out, in, s_sigma, c_sigma, iter);
    return out;
}

#define QL_INSTANTIATE_MEANSHIFT(D)                                                                \
    template Array<TypeOf<D>> meanshift<TypeOf<D>, true>(const Array<TypeOf<D>> &, const float &,  \
                                                         const float &, const unsigned);           \
    template Array<TypeOf<D>> meanshift<TypeOf<D>, false>(const Array<TypeOf<D>> &, const float &, \
                                                          const float &, const unsigned);
QL_MEANSHIFT_TYPES(QL_INSTANTIATE_MEANSHIFT)
#undef QL_INSTANTIATE_MEANSHIFT

}  // namespace QL_BACKEND
