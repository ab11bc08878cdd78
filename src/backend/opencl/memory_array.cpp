#include "memory_array.hpp"

#include "memory.hpp"
#include "types.hpp"

namespace opencl {

namespace {

// The address a user lock of arr is taken on: its buffer, after evaluating it.
template <typename T>
void *lockAddress(const Array<T> &arr) {
    return arr.get();
}

// The device pointer handed to the caller: the cl_mem of the buffer that arr
// then owns alone.
template <typename T>
void *exclusivePointer(Array<T> &arr) {
    return arr.exclusiveDevicePointer();
}

}  // namespace

#include <user_lock_entry.inc>
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_USER_LOCK)
#undef QL_INSTANTIATE_USER_LOCK

}  // namespace opencl
