// What the user lock of an array (entries/memory_array.cpp) takes from the
// OpenCL backend: where the lock is taken and what the caller is handed.
#pragma once

#include "Array.hpp"

namespace opencl {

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

}  // namespace opencl
