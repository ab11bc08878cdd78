// The per-type work of the memory entry points that take arrays, both
// backends: the device memory handed to the caller (a device pointer on CUDA,
// a cl_mem on OpenCL), and the user lock of an array's buffer.
#pragma once

#include <contract.hpp>

namespace QL_BACKEND {

// Makes arr the only user of a compact buffer of its own that starts at its
// first element (copying it first when it is a view, has an offset or shares
// its buffer), sets that buffer's user lock and returns its address (CUDA)
// or cl_mem (OpenCL); on OpenCL an array without elements locks nothing and
// gives null.
template <typename T>
void *lockedDevicePointer(Array<T> &arr);

// Evaluates arr when it is pending, then sets or clears the user lock of the
// address of its first element (CUDA) or of its buffer (OpenCL). No copy is
// made.
template <typename T>
void lockArrayBuffer(const Array<T> &arr);
template <typename T>
void unlockArrayBuffer(const Array<T> &arr);

// After arr was given a buffer of its own: a user lock that this array object
// took on its old buffer moves to the new one, so the old buffer goes back to
// the memory manager with its last holder instead of staying locked for ever.
template <typename T>
void followUserLock(const Array<T> &arr);

}  // namespace QL_BACKEND
