// The gradient, written once for both backends.
#include <image/gradient.hpp>

#include <type_table.hpp>

namespace QL_BACKEND {

template <typename T>
void gradient(Array<T> &grad0, Array<T> &grad1, const Array<T> &in) {
    kernel::gradient<T>(grad0, grad1, in);
}

#define QL_INSTANTIATE_GRADIENT(D)                                            \
    template void gradient<TypeOf<D>>(Array<TypeOf<D>> &, Array<TypeOf<D>> &, \
                                      const Array<TypeOf<D>> &);
QL_GRADIENT_TYPES(QL_INSTANTIATE_GRADIENT)
#undef QL_INSTANTIATE_GRADIENT

}  // namespace QL_BACKEND
