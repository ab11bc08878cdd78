// Select, written once for both backends: compiled into each backend library
// in its namespace (QL_BACKEND).
#include <array/select.hpp>
#include <tables/instances.hpp>

#include <array/shape_types.hpp>

namespace QL_BACKEND {

// The operands are converted first (their pending expressions evaluated),
// the output last, so that a replace sees its operands' values.
template <typename T>
void select(Array<T> &out, const Array<char> &cond, const Array<T> &a, const Array<T> &b) {
    if (out.elements() == 0) return;
    const InParam<char> c = cond;
    const InParam<T> pa = a;
    const InParam<T> pb = b;
    kernel::select<T>(out, c, pa, pb);
}

template <typename T, bool flip>
void select_scalar(Array<T> &out, const Array<char> &cond, const Array<T> &a, const T b) {
    if (out.elements() == 0) return;
    const InParam<char> c = cond;
    const InParam<T> pa = a;
    kernel::select_scalar<T, flip>(out, c, pa, b);
}

QL_INSTANCES(select, QL_SHAPE_TYPES)
QL_SELECT_SCALAR_INSTANCES(select_scalar)

}  // namespace QL_BACKEND
