#include <exampleFunction.hpp>
#include <exampleFunction_types.hpp>

#include <kernel/exampleFunction.hpp>

namespace cuda {

template<typename T>
Array<T> exampleFunction(const Array<T> &in, const ql_someenum_t method) {
    // The output takes the input's shape, so that it can hold a result.
    Array<T> out = emptyArray<T>(in.dims());
    kernel::exampleFunc<T>(out, in, method);
    return out;
}

#define QL_INSTANTIATE(D) \
    template Array<TypeOf<D>> exampleFunction<TypeOf<D>>(const Array<TypeOf<D>> &, const ql_someenum_t);
QL_EXAMPLE_TYPES(QL_INSTANTIATE)
#undef QL_INSTANTIATE

}  // namespace cuda
