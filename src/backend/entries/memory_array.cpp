// The user lock of an array's buffer, written once for both backends:
// compiled into each backend library in its namespace (QL_BACKEND), with the
// backend's lockAddress(arr), the address a lock of arr is taken on, and
// exclusivePointer(arr), the pointer handed to the caller (user_lock.hpp).
//
// Each array object remembers the address it locked, so that the lock moves
// with the object when it is given a buffer of its own; otherwise the old
// buffer would stay locked after its last holder let it go.
#include <memory_array.hpp>
#include <tables/instances.hpp>

#include <memory.hpp>
#include <tables/type_table.hpp>
#include <contract.hpp>
#include <user_lock.hpp>

namespace QL_BACKEND {

template <typename T>
void *lockedDevicePointer(Array<T> &arr) {
    void *handedOut = exclusivePointer(arr);
    followUserLock(arr);
    lockArrayBuffer(arr);
    return handedOut;
}

template <typename T>
void lockArrayBuffer(const Array<T> &arr) {
    void *address = lockAddress(arr);
    lockDevicePtr(address);
    arr.noteUserLock(address);
}

template <typename T>
void unlockArrayBuffer(const Array<T> &arr) {
    unlockDevicePtr(lockAddress(arr));
    arr.noteUserLock(nullptr);
}

template <typename T>
void followUserLock(const Array<T> &arr) {
    void *held = arr.userLockAddress();
    if (held == nullptr) return;
    void *address = lockAddress(arr);
    if (address == held) return;
    lockDevicePtr(address);
    unlockDevicePtr(held);
    arr.noteUserLock(address);
}

QL_INSTANCES(lockedDevicePointer, QL_TYPE_TABLE)
QL_INSTANCES(lockArrayBuffer, QL_TYPE_TABLE)
QL_INSTANCES(unlockArrayBuffer, QL_TYPE_TABLE)
QL_INSTANCES(followUserLock, QL_TYPE_TABLE)

}  // namespace QL_BACKEND
