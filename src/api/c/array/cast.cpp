// Typed access to handles through conversion nodes, and ql_cast.
#include "cast_array.hpp"

#include "elementwise.hpp"

#include <ql/arith.h>

template <typename T>
detail::Array<T> castArray(const ql_array &in) {
    const common::ArrayInfo &info = getInfo(in);
    return dispatchType(info.getType(), 1, [&](auto tag) -> detail::Array<T> {
        using S = typename decltype(tag)::type;
        // No conversion function takes a complex value to a real one; refuse
        // here rather than fail the kernel build when the result is read.
        if constexpr (isComplex<S>() && !isComplex<T>()) {
            QL_TYPE_ERROR(1, info.getType());
        } else {
            return detail::castTo<T, S>(asArray<S>(in));
        }
    });
}

#define QL_CAST_ARRAY(CODE, ...) \
    template detail::Array<detail::TypeOf<CODE>> castArray<detail::TypeOf<CODE>>(const ql_array &);
QL_TYPE_TABLE(QL_CAST_ARRAY)
#undef QL_CAST_ARRAY

ql_array cast(const ql_array in, const ql_dtype type) {
    const common::ArrayInfo &info = getInfo(in);
    if (info.getType() == type) return retain(in);
    return dispatchType(type, 2, [&](auto tag) {
        using T = typename decltype(tag)::type;
        return makeHandle<T>(castArray<T>(in));
    });
}

ql_err ql_cast(ql_array *out, const ql_array in, const ql_dtype type) {
    return answer(out, [&] { return cast(in, type); });
}
