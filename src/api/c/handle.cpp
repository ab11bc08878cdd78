// Handle lookup, handle sharing and the shape helper of the function interface.
#include "handle.hpp"

const ArrayInfo &getInfo(const ql_array arr, bool check) {
    // Handles are not validated beyond this: a handle is an object's address.
    if (arr == nullptr) QL_ERROR("Invalid array handle", QL_ERR_INVALID_ARRAY);
    const ArrayInfo &info = *static_cast<const ArrayInfo *>(arr);
    if (check && info.deviceIndex() != detail::activeDeviceIndex())
        QL_ERROR("Input Array not created on current device", QL_ERR_WRONG_DEVICE);
    return info;
}

ql_array retain(const ql_array in) {
    return withArray(in, 1, [](const auto &array) { return makeHandle(array); });
}

ql::dim4 verifyDims(const unsigned ndims, const dim_t *const dims) {
    DIM_ASSERT(1, ndims >= 1);
    // An array has four extents; a longer shape cannot be represented.
    DIM_ASSERT(1, ndims <= 4);
    ql::dim4 d(1, 1, 1, 1);
    for (unsigned i = 0; i < ndims; i++) {
        d[i] = dims[i];
        DIM_ASSERT(2, dims[i] >= 1);
    }
    return d;
}
