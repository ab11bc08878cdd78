// The per-type work of the memory entry points that take arrays. Callers of
// the interface see cl_mem handles; the user lock is set on the library's
// cl::Buffer record of the array's buffer.
#pragma once

#include "Array.hpp"

namespace opencl {

// Makes arr the only user of a buffer that starts at its first element
// (copying it first when it is a view, has an offset or shares its buffer),
// sets that buffer's user lock and returns its cl_mem; an array without
// elements locks nothing and gives null.
template <typename T>
void *lockedDevicePointer(Array<T> &arr);

// Evaluates arr when it is pending, then sets or clears the user lock of its
// buffer. No copy is made.
template <typename T>
void lockArrayBuffer(const Array<T> &arr);
template <typename T>
void unlockArrayBuffer(const Array<T> &arr);

// After arr was given a buffer of its own: a user lock that this array object
// took on its old buffer moves to the new one, so the old buffer goes back to
// the memory manager with its last holder instead of staying locked for ever.
template <typename T>
void followUserLock(const Array<T> &arr);

}  // namespace opencl
