// The sample entry point: the pattern every operation of the function
// interface follows (handle lookup, argument check, element-type dispatch to a
// backend function template, a new handle for the result).
#include <ql/array.h>

#include "handle.hpp"

#include <exampleFunction.hpp>

namespace {
using SampleTypes = TypeList<float, detail::cfloat, double, detail::cdouble, char, int, unsigned,
                             unsigned char>;
}  // namespace

ql_err ql_example_function(ql_array *out, const ql_array in, const ql_someenum_t param) {
    try {
        ARG_ASSERT(0, out != nullptr);
        const ArrayInfo &info = getInfo(in);
        const ql::dim4 &dims = info.dims();
        ARG_ASSERT(1, (dims.ndims()>=0 && dims.ndims()<=3));
        ql_array result = dispatchType<SampleTypes>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle<T>(detail::exampleFunction<T>(asArray<T>(in), param));
        });
        *out = result;
    }
    CATCHALL;
    return QL_SUCCESS;
}
