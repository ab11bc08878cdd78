// The kernel parameter record of an array argument and its host form.
#pragma once

#include "cl_api.hpp"

#include <ql/defines.h>

#include <memory>

namespace opencl {

// Passed by value after the array's cl_mem; declared identically in every
// program (kernel/KParam.cl). Extents, strides and offset in elements.
struct KParam {
    dim_t dims[4];
    dim_t strides[4];
    dim_t offset;
};
static_assert(sizeof(KParam) == 72, "KParam is a 72-byte wire format");

// The buffer is not owned by the record: the array it came from keeps it
// alive. Only a record made by makeParam holds its own wrapper (keep).
struct Param {
    cl::Buffer *data;
    KParam info;
    std::shared_ptr<cl::Buffer> keep;
};

// The records the backend contract names InParam (an input array) and
// OutParam (the array a launcher writes), one type for all element types;
// contract.hpp.
struct KernelRecords {
    template <typename T>
    using In = Param;
    template <typename T>
    using Out = Param;
};

// A record over a caller's cl_mem. The record's wrapper holds a reference of
// its own, so dropping the record never releases the caller's buffer.
Param makeParam(cl_mem buffer, const int offset, const int *const dims, const int *const strides);

}  // namespace opencl
