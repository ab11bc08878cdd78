#include "memory_array.hpp"

#include "memory.hpp"
#include "types.hpp"

namespace opencl {

template <typename T>
void *lockedDevicePointer(Array<T> &arr) {
    cl::Buffer *buffer = arr.device();
    if (buffer == nullptr) return nullptr;
    lockDevicePtr(buffer);
    return (*buffer)();
}

template <typename T>
void lockArrayBuffer(const Array<T> &arr) {
    lockDevicePtr(arr.get());
}

template <typename T>
void unlockArrayBuffer(const Array<T> &arr) {
    unlockDevicePtr(arr.get());
}

#define QL_INSTANTIATE_MEMORY_ARRAY(T)                    \
    template void *lockedDevicePointer<T>(Array<T> &);    \
    template void lockArrayBuffer<T>(const Array<T> &);   \
    template void unlockArrayBuffer<T>(const Array<T> &);
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_MEMORY_ARRAY)
#undef QL_INSTANTIATE_MEMORY_ARRAY

}  // namespace opencl
