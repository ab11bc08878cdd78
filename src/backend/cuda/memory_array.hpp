// The per-type work of the memory entry points that take arrays: device
// pointers handed to the caller, and the user lock of an array's buffer.
#pragma once

#include "Array.hpp"

namespace cuda {

// Makes arr the only user of a compact buffer of its own (copying it first
// when it is a view, has an offset or shares its buffer), sets that buffer's
// user lock and returns its address.
template <typename T>
void *lockedDevicePointer(Array<T> &arr);

// Evaluates arr when it is pending, then sets or clears the user lock of the
// address of its first element. No copy is made.
template <typename T>
void lockArrayBuffer(const Array<T> &arr);
template <typename T>
void unlockArrayBuffer(const Array<T> &arr);

// After arr was given a buffer of its own: a user lock that this array object
// took on its old buffer moves to the new one, so the old buffer goes back to
// the memory manager with its last holder instead of staying locked for ever.
template <typename T>
void followUserLock(const Array<T> &arr);

}  // namespace cuda
