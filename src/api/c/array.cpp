// Array handle entry points: create, copy, share, release, read back, write
// and describe arrays.
#include <ql/array.h>
#include <ql/device.h>

#include "handle.hpp"

using detail::Array;

namespace {

// Holders of the array's buffer: array objects and the leaves of pending
// expressions that read it; 0 for an array without a buffer.
template <typename T>
int bufferHolders(const Array<T> &arr) {
    const auto buffer = arr.getBuffer();  // one more holder while it lives
    if (!buffer) return 0;
    return static_cast<int>(buffer.use_count() - 1);
}

// Bytes that a write may cover: the array's elements, packed in column-major
// order, whatever its layout (a view is first replaced by a dense copy of its
// own elements, a strided array is written through its strides).
template <typename T>
size_t writableBytes(const common::ArrayInfo &info) {
    return static_cast<size_t>(info.elements()) * sizeof(T);
}

}  // namespace

ql_err ql_create_array(ql_array *arr, const void *const data, const unsigned ndims,
                       const dim_t *const dims, const ql_dtype type) {
    return answer(arr, [&] {
        const ql::dim4 d = verifyDims(ndims, dims);
        QL_ARG_ASSERT(1, data != nullptr);
        return dispatchType(type, 4, [&](auto tag) {
            using T = typename decltype(tag)::type;
            QL_DIM_ASSERT(2, elementsFit(d, sizeof(T)));
            return makeHandle<T>(detail::arrayFromHostData<T>(d, static_cast<const T *>(data)));
        });
    });
}

ql_err ql_create_handle(ql_array *arr, const unsigned ndims, const dim_t *const dims,
                        const ql_dtype type) {
    return answer(arr, [&] {
        QL_ARG_ASSERT(2, dims != nullptr);
        // An array has four extents; a longer shape cannot be represented.
        QL_DIM_ASSERT(1, ndims <= 4);
        ql::dim4 d(1, 1, 1, 1);
        // dims[0] is read even for ndims 0.
        d[0] = dims[0];
        for (unsigned i = 1; i < ndims; i++) d[i] = dims[i];
        for (unsigned i = 0; i < 4; i++) QL_DIM_ASSERT(2, d[i] >= 0);
        return dispatchType(type, 3, [&](auto tag) {
            using T = typename decltype(tag)::type;
            QL_DIM_ASSERT(2, elementsFit(d, sizeof(T)));
            return makeHandle<T>(detail::emptyArray<T>(d));
        });
    });
}

ql_err ql_copy_array(ql_array *out, const ql_array in) {
    return answer(out, [&] {
        return withArray(in, 1,
                         [](const auto &array) { return makeHandle(detail::copyArray(array)); });
    });
}

ql_err ql_retain_array(ql_array *out, const ql_array in) {
    return answer(out, [&] { return retain(in); });
}

ql_err ql_release_array(ql_array arr) {
    return frame([&] {
        // Releasing no array releases nothing.
        if (arr == nullptr) return;
        releaseArrayHandle(arr, HandleKind::array);
    });
}

ql_err ql_get_data_ptr(void *data, const ql_array arr) {
    return frame([&] {
        const common::ArrayInfo &info = getInfo(arr);
        QL_ARG_ASSERT(0, data != nullptr || info.elements() == 0);
        dispatchType(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            detail::copyData<T>(static_cast<T *>(data), asArray<T>(arr));
        });
    });
}

ql_err ql_write_array(ql_array arr, const void *data, const size_t bytes, ql_source src) {
    return frame([&] {
        const common::ArrayInfo &info = getInfo(arr);
        QL_ARG_ASSERT(1, data != nullptr || bytes == 0);
        dispatchType(info.getType(), 0, [&](auto tag) {
            using T = typename decltype(tag)::type;
            Array<T> &target = asArray<T>(arr);
            // More bytes than the array holds would land in memory that other
            // arrays or the memory manager own.
            QL_ARG_ASSERT(2, bytes <= writableBytes<T>(info));
            if (src == qlHost)
                detail::writeHostDataArray<T>(target, static_cast<const T *>(data), bytes);
            else
                detail::writeDeviceDataArray<T>(target, data, bytes);
        });
    });
}

ql_err ql_get_data_ref_count(int *use_count, const ql_array in) {
    return frame([&] {
        QL_ARG_ASSERT(0, use_count != nullptr);
        const int count = withArray(in, 1, [](const auto &array) {
            array.eval();
            return bufferHolders(array);
        });
        *use_count = count;
    });
}

ql_err ql_get_dims(dim_t *d0, dim_t *d1, dim_t *d2, dim_t *d3, const ql_array arr) {
    return frame([&] {
        QL_ARG_ASSERT(0, d0 != nullptr);
        QL_ARG_ASSERT(1, d1 != nullptr);
        QL_ARG_ASSERT(2, d2 != nullptr);
        QL_ARG_ASSERT(3, d3 != nullptr);
        const ql::dim4 &dims = getInfo(arr, false).dims();
        *d0 = dims[0];
        *d1 = dims[1];
        *d2 = dims[2];
        *d3 = dims[3];
    });
}

ql_err ql_get_elements(dim_t *elems, const ql_array arr) {
    return answerFromInfo(elems, arr, false,
                          [](const common::ArrayInfo &info) { return info.elements(); });
}

ql_err ql_get_numdims(unsigned *result, const ql_array arr) {
    return answerFromInfo(result, arr, false, [](const common::ArrayInfo &info) {
        return static_cast<unsigned>(info.ndims());
    });
}

ql_err ql_get_type(ql_dtype *type, const ql_array arr) {
    return answerFromInfo(type, arr, false,
                          [](const common::ArrayInfo &info) { return info.getType(); });
}

#define QL_INFO_PREDICATE(NAME, MEMBER)                                                     \
    ql_err NAME(bool *result, const ql_array arr) {                                         \
        return answerFromInfo(result, arr, false,                                           \
                              [](const common::ArrayInfo &info) { return info.MEMBER(); }); \
    }

QL_INFO_PREDICATE(ql_is_empty, isEmpty)
QL_INFO_PREDICATE(ql_is_scalar, isScalar)
QL_INFO_PREDICATE(ql_is_row, isRow)
QL_INFO_PREDICATE(ql_is_column, isColumn)
QL_INFO_PREDICATE(ql_is_vector, isVector)
QL_INFO_PREDICATE(ql_is_complex, isComplex)
QL_INFO_PREDICATE(ql_is_real, isReal)
QL_INFO_PREDICATE(ql_is_double, isDouble)
QL_INFO_PREDICATE(ql_is_single, isSingle)
QL_INFO_PREDICATE(ql_is_realfloating, isRealFloating)
QL_INFO_PREDICATE(ql_is_floating, isFloating)
QL_INFO_PREDICATE(ql_is_integer, isInteger)
QL_INFO_PREDICATE(ql_is_bool, isBool)

#undef QL_INFO_PREDICATE
