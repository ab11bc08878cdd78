#include "exampleFunction.hpp"

#include <exampleFunction_types.hpp>

#include "kernel/exampleFunction.hpp"

namespace opencl {

template <typename T>
Array<T> exampleFunction(const Array<T> &in, const ql_someenum_t method) {
    // The output takes the input's shape, so that it can hold a result.
    Array<T> out = emptyArray<T>(in.dims());
    const Param inParam = in;
    const Param outParam = out;
    kernel::exampleFunc<T>(outParam, inParam, method);
    return out;
}

#define QL_INSTANTIATE_EXAMPLE(D) \
    template Array<TypeOf<D>> exampleFunction<TypeOf<D>>(const Array<TypeOf<D>> &, const ql_someenum_t);
QL_EXAMPLE_TYPES(QL_INSTANTIATE_EXAMPLE)
#undef QL_INSTANTIATE_EXAMPLE

}  // namespace opencl
