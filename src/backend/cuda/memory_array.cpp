#include "memory_array.hpp"

#include "memory.hpp"
#include "types.hpp"

namespace cuda {

namespace {

// The address of arr's first element, after evaluating it.
template <typename T>
void *firstElement(const Array<T> &arr) {
    return const_cast<T *>(arr.get(true));
}

}  // namespace

template <typename T>
void *lockedDevicePointer(Array<T> &arr) {
    void *ptr = arr.exclusiveDevicePointer();
    lockDevicePtr(ptr);
    return ptr;
}

template <typename T>
void lockArrayBuffer(const Array<T> &arr) {
    lockDevicePtr(firstElement(arr));
}

template <typename T>
void unlockArrayBuffer(const Array<T> &arr) {
    unlockDevicePtr(firstElement(arr));
}

#define QL_INSTANTIATE_MEMORY_ARRAY(T)                    \
    template void *lockedDevicePointer<T>(Array<T> &);    \
    template void lockArrayBuffer<T>(const Array<T> &);   \
    template void unlockArrayBuffer<T>(const Array<T> &);
QL_CUDA_TYPES(QL_INSTANTIATE_MEMORY_ARRAY)
#undef QL_INSTANTIATE_MEMORY_ARRAY

}  // namespace cuda
