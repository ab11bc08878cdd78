// ql_accum: the running sum of an array along one dimension.
#include <ql/scan.h>

#include "handle.hpp"

#include <array/scan.hpp>

// Unlike a reduction, the result keeps every partial sum: 1, 2, 3 gives 1, 3, 6.
ql_err ql_accum(ql_array *out, const ql_array in, const int dim) {
    return answer(out, [&]() -> ql_array {
        QL_ARG_ASSERT(2, dim >= 0);
        QL_ARG_ASSERT(2, dim < 4);
        const common::ArrayInfo &info = getInfo(in);
        // Past the last dimension each sum covers one element, so the input is its own answer and
        // only gains a handle.
        if (dim >= info.dims().ndims()) return retain(in);
        return dispatchType(info.getType(), 1, [&](auto tag) {
            using Ti = typename decltype(tag)::type;
            using A = detail::ScanOf<Ti>;
            // ScanOf supplies both the operation and the output type, which may differ from Ti.
            return makeHandle(detail::scan<A::op, Ti, typename A::To>(asArray<Ti>(in), dim));
        });
    });
}
