// The allocation behind the hybrid routines' device work buffers.
#include <magma/magma_common.hpp>

#include <platform.hpp>

namespace opencl {

// A read-write buffer on the active context, or null when it cannot be made.
cl_mem magmaCreateBuffer(size_t bytes) {
    cl_int status = CL_SUCCESS;
    cl_mem mem = clCreateBuffer(activeContext()(), CL_MEM_READ_WRITE, bytes, nullptr, &status);
    if (status != CL_SUCCESS) return nullptr;
    return mem;
}

}  // namespace opencl
