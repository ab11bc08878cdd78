// Strided arrays and raw access: arrays over a caller's layout in host or
// device memory, and the layout, ownership and buffer of an array.
#include <ql/array.h>
#include <ql/device.h>

#include "handle.hpp"

using detail::Array;

ql_err ql_create_strided_array(ql_array *arr, const void *data, const dim_t offset,
                               const unsigned ndims, const dim_t *const dims_,
                               const dim_t *const strides_, const ql_dtype ty,
                               const ql_source location) {
    return answer(arr, [&] {
        QL_ARG_ASSERT(2, offset >= 0);
        // clang-format off
        QL_ARG_ASSERT(3, ndims >=1 && ndims <= 4);
        // clang-format on
        QL_ARG_ASSERT(4, dims_ != NULL);
        QL_ARG_ASSERT(5, strides_ != NULL);
        QL_ARG_ASSERT(5, strides_[0] == 1);
        for (unsigned i = 1; i < ndims; i++) QL_ARG_ASSERT(5, strides_[i] > 0);
        // A negative extent describes no layout.
        for (unsigned i = 0; i < ndims; i++) QL_ARG_ASSERT(4, dims_[i] >= 0);
        // Extents or strides whose reach overflows would describe a smaller
        // layout than the caller's.
        QL_ARG_ASSERT(4, layoutFits(ndims, dims_, strides_, offset, 1));

        ql::dim4 dims(ndims, dims_);
        ql::dim4 strides(ndims, strides_);
        for (unsigned i = ndims; i < 4; i++) strides[i] = strides[i - 1] * dims[i - 1];
        // The array reads (host) or takes over (device) the memory at data.
        QL_ARG_ASSERT(1, data != nullptr || dims.elements() == 0);
        const bool isDevice = location == qlDevice;
        return dispatchType(ty, 6, [&](auto tag) {
            using T = typename decltype(tag)::type;
            QL_ARG_ASSERT(4, layoutFits(ndims, dims_, strides_, offset, sizeof(T)));
            return makeHandle<T>(
                Array<T>(dims, strides, offset, static_cast<const T *>(data), isDevice));
        });
    });
}

ql_err ql_get_offset(dim_t *offset, const ql_array arr) {
    return answerFromInfo(offset, arr, true,
                          [](const common::ArrayInfo &info) { return info.getOffset(); });
}

ql_err ql_get_strides(dim_t *s0, dim_t *s1, dim_t *s2, dim_t *s3, const ql_array arr) {
    return frame([&] {
        QL_ARG_ASSERT(0, s0 != nullptr);
        QL_ARG_ASSERT(1, s1 != nullptr);
        QL_ARG_ASSERT(2, s2 != nullptr);
        QL_ARG_ASSERT(3, s3 != nullptr);
        const ql::dim4 &strides = getInfo(arr).strides();
        *s0 = strides[0];
        *s1 = strides[1];
        *s2 = strides[2];
        *s3 = strides[3];
    });
}

ql_err ql_is_linear(bool *result, const ql_array arr) {
    return answerFromInfo(result, arr, true,
                          [](const common::ArrayInfo &info) { return info.isLinear(); });
}

ql_err ql_is_owner(bool *result, const ql_array arr) {
    return answer(result, [&] {
        return withArray(arr, 1, [](const auto &array) { return array.isOwner(); });
    });
}

ql_err ql_get_raw_ptr(void **ptr, const ql_array arr) {
    return answer(ptr, [&]() -> void * {
        return withArray(arr, 1, [](const auto &array) { return detail::rawDevicePointer(array); });
    });
}
