// The gradient, written once for both backends.
#include <image/gradient.hpp>
#include <tables/instances.hpp>

#include <tables/type_table.hpp>

namespace QL_BACKEND {

template <typename T>
void gradient(Array<T> &grad0, Array<T> &grad1, const Array<T> &in) {
    kernel::gradient<T>(grad0, grad1, in);
}

QL_INSTANCES(gradient, QL_GRADIENT_TYPES)

}  // namespace QL_BACKEND
