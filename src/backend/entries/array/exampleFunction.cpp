// The sample operation, written once for both backends: compiled into each
// backend library in its namespace (QL_BACKEND). Each backend defines the
// seam kernel::exampleFunc of exampleFunction.hpp with its own launcher and
// kernel (cuda/kernel/array/exampleFunction.cu, opencl/kernel/array/exampleFunction.cpp).
#include <array/exampleFunction.hpp>
#include <tables/instances.hpp>

#include <array/exampleFunction_types.hpp>

namespace QL_BACKEND {

template <typename T>
Array<T> exampleFunction(const Array<T> &in, const ql_someenum_t method) {
    // The output takes the input's shape, so that it can hold a result.
    Array<T> out = emptyArray<T>(in.dims());
    // No elements, no work: the launch geometry covers only dimensions 0
    // and 1, which may still be large.
    if (out.elements() == 0) return out;
    const InParam<T> inParam = in;
    kernel::exampleFunc<T>(out, inParam, method);
    return out;
}

QL_INSTANCES(exampleFunction, QL_EXAMPLE_TYPES)

}  // namespace QL_BACKEND
