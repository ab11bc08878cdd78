// The storage of an array, for programs that exchange data with their own
// device code, and the sample operation.
#pragma once

#include <ql/array.hpp>
#include <ql/defines.h>

namespace ql {

// An array over a strided layout: element (i0, i1, i2, i3) is data element
// offset + sum(i_k * strides[k]); strides[0] must be 1. Host data is copied,
// device data taken over.
QL_API array createStridedArray(const void *data, const dim_t offset, const dim4 dims,
                                const dim4 strides, const ql_dtype ty,
                                const ql_source location = qlHost);
QL_API dim_t getOffset(const array &in);
QL_API dim4 getStrides(const array &in);
// The start of the array's device buffer (the offset not added).
QL_API void *getRawPtr(const array &in);
QL_API bool isLinear(const array &in);
QL_API bool isOwner(const array &in);

QL_API array exampleFunction(const array &in, const ql_someenum_t param);

}  // namespace ql
