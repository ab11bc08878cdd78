// Constants and handle guards of the composed element-wise functions.
#include "elementwise.hpp"

#include <ql/array.h>


template <typename T>
detail::Array<T> constantArray(const ql::dim4 &dims, double value) {
    const dim_t *extents = dims.get();
    // Extents are checked here too, so composed functions get the same refusal of bad shapes as
    // ql_constant.
    const ql::dim4 checked = verifyDims(static_cast<unsigned>(dims.ndims()), extents);
    return detail::scalarNodeArray<T>(checked, fromDouble<T>(value));
}

// The template's body is visible only in this file, so each element type is instantiated here for
// other files to link against.
#define QL_CONSTANT_ARRAY(CODE, ...)                                        \
    template detail::Array<detail::TypeOf<CODE>> constantArray<detail::TypeOf<CODE>>( \
        const ql::dim4 &, double);
QL_TYPE_TABLE(QL_CONSTANT_ARRAY)
#undef QL_CONSTANT_ARRAY

ql_array constantHandle(const ArrayInfo &info, double value) {
    return dispatchType(info.getType(), 0, [&](auto tag) {
        using T = typename decltype(tag)::type;
        return makeHandle<T>(constantArray<T>(info.dims(), value));
    });
}

HandleGuard::~HandleGuard() {
    // The error code is dropped because a destructor must not throw; release() reports it.
    if (handle_) ql_release_array(handle_);
}

void HandleGuard::release() {
    const ql_array handle = handle_;
    // Cleared before the call, so a throw from QL_CHECK cannot lead the destructor to release the
    // handle twice.
    handle_ = nullptr;
    if (handle) QL_CHECK(ql_release_array(handle));
}
