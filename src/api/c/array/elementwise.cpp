// Constants of the composed element-wise functions.
#include "elementwise.hpp"

#include <ql/array.h>

ql_array constantHandle(const common::ArrayInfo &info, double value) {
    return dispatchType(info.getType(), 0, [&](auto tag) {
        using T = typename decltype(tag)::type;
        // A value of 2.7 becomes 2 for an s32 info, since elementFromDouble truncates for integer
        // types.
        return makeHandle<T>(constantArray<T>(info.dims(), value));
    });
}
