// The allocation behind the hybrid routines' device work buffers, and the
// size of a buffer their kernels are handed.
#include <linalg/magma/magma_common.hpp>

#include <platform.hpp>

namespace opencl {

// A read-write buffer on the active context, or null when it cannot be made.
cl_mem magmaCreateBuffer(size_t bytes) {
    cl_int status = CL_SUCCESS;
    cl_mem mem = clCreateBuffer(activeContext()(), CL_MEM_READ_WRITE, bytes, nullptr, &status);
    if (status != CL_SUCCESS) return nullptr;
    return mem;
}

size_t magmaBufferBytes(cl_mem mem) {
    if (!mem) return 0;
    size_t bytes = 0;
    if (clGetMemObjectInfo(mem, CL_MEM_SIZE, sizeof(bytes), &bytes, nullptr) != CL_SUCCESS)
        return 0;
    return bytes;
}

}  // namespace opencl
