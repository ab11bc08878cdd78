// The sample operation, written once for both backends: compiled into each
// backend library in its namespace (QL_BACKEND). Each backend has its own
// launcher and kernel (kernel/exampleFunction.hpp).
#include <exampleFunction.hpp>

#include <exampleFunction_types.hpp>
#include <kernel/exampleFunction.hpp>

namespace QL_BACKEND {

template <typename T>
Array<T> exampleFunction(const Array<T> &in, const ql_someenum_t method) {
    // The output takes the input's shape, so that it can hold a result.
    Array<T> out = emptyArray<T>(in.dims());
    const InParam<T> inParam = in;
    kernel::exampleFunc<T>(out, inParam, method);
    return out;
}

#define QL_INSTANTIATE_EXAMPLE(D)                                                  \
    template Array<TypeOf<D>> exampleFunction<TypeOf<D>>(const Array<TypeOf<D>> &, \
                                                         const ql_someenum_t);
QL_EXAMPLE_TYPES(QL_INSTANTIATE_EXAMPLE)
#undef QL_INSTANTIATE_EXAMPLE

}  // namespace QL_BACKEND
