#include "Param.hpp"

namespace opencl {

Param makeParam(cl_mem buffer, const int offset, const int *const dims, const int *const strides) {
    Param p;
    // The wrapper takes a reference of its own, and the record owns the
    // wrapper: the caller's buffer is neither released nor leaked by it.
    p.keep = std::make_shared<cl::Buffer>(buffer, true);
    p.data = p.keep.get();
    for (int i = 0; i < 4; i++) {
        p.info.dims[i] = dims[i];
        p.info.strides[i] = strides[i];
    }
    p.info.offset = offset;
    return p;
}

}  // namespace opencl
