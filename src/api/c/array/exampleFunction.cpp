// The sample entry point, the model of an operation of the function
// interface: one answer() frame around the handle lookup, the argument
// checks, the element-type dispatch over the family's own type list, the
// backend function template, and a new handle for the result.
#include <ql/array.h>

#include "handle.hpp"

#include <array/exampleFunction.hpp>
#include <array/exampleFunction_types.hpp>

ql_err ql_example_function(ql_array *out, const ql_array in, const ql_someenum_t param) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 &dims = info.dims();
        // clang-format off
        QL_ARG_ASSERT(1, (dims.ndims()>=0 && dims.ndims()<=3));
        // clang-format on
        return dispatchType<QL_TYPE_LIST(QL_EXAMPLE_TYPES)>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle<T>(detail::exampleFunction<T>(asArray<T>(in), param));
        });
    });
}
