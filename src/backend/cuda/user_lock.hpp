// What the user lock of an array (entries/memory_array.cpp) takes from the
// CUDA backend: where the lock is taken and what the caller is handed.
#pragma once

#include <Array.hpp>

namespace cuda {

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

}  // namespace cuda
