#include "memory_array.hpp"

#include "memory.hpp"
#include "types.hpp"

namespace cuda {

namespace {

// The address a user lock of arr is taken on: its first element, after
// evaluating it.
template <typename T>
void *lockAddress(const Array<T> &arr) {
    return const_cast<T *>(arr.get(true));
}

// The device pointer handed to the caller: that same address, once arr owns
// a compact buffer alone.
template <typename T>
void *exclusivePointer(Array<T> &arr) {
    return arr.exclusiveDevicePointer();
}

}  // namespace

#include <user_lock_entry.inc>
QL_CUDA_TYPES(QL_INSTANTIATE_USER_LOCK)
#undef QL_INSTANTIATE_USER_LOCK

}  // namespace cuda
