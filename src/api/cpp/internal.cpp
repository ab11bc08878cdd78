// Array internals and the sample operation: one function-interface call each.
#include <quelor.h>
#include <ql/internal.hpp>

#include "error.hpp"

namespace ql {

// Reports how an array is laid out in memory, and builds one from a given layout.
// createStridedArray wraps a new handle in an owning array; the queries fill locals through one
// call and throw on an error code, so a starting value is not returned as an answer after a
// failure.
array createStridedArray(const void *data, const dim_t offset, const dim4 dims, const dim4 strides,
                         const ql_dtype ty, const ql_source location) {
    ql_array out = nullptr;
    // The dimension count comes from dims alone, so strides must describe the same dimensions.
    QL_THROW_ON_ERR(ql_create_strided_array(&out, data, offset, static_cast<unsigned>(dims.ndims()),
                                            dims.get(), strides.get(), ty, location));
    return array(out);
}

dim_t getOffset(const array &in) {
    dim_t offset = 0;
    QL_THROW_ON_ERR(ql_get_offset(&offset, in.get()));
    return offset;
}

dim4 getStrides(const array &in) {
    // Four strides are fetched whatever the number of dimensions of in.
    dim_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    QL_THROW_ON_ERR(ql_get_strides(&s0, &s1, &s2, &s3, in.get()));
    return dim4(s0, s1, s2, s3);
}

// The pointer is returned bare: nothing here ties its lifetime to in.
void *getRawPtr(const array &in) {
    void *ptr = nullptr;
    QL_THROW_ON_ERR(ql_get_raw_ptr(&ptr, in.get()));
    return ptr;
}

bool isLinear(const array &in) {
    bool result = false;
    QL_THROW_ON_ERR(ql_is_linear(&result, in.get()));
    return result;
}

bool isOwner(const array &in) {
    bool result = false;
    QL_THROW_ON_ERR(ql_is_owner(&result, in.get()));
    return result;
}

array exampleFunction(const array &in, const ql_someenum_t param) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_example_function(&out, in.get(), param));
    return array(out);
}

}  // namespace ql
