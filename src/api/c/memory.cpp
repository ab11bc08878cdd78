// Memory entry points: device and pinned allocation, arrays over caller
// device memory, device pointers and user locks of arrays, the device cache's
// statistics, garbage collection, allocation step and buffer table.
#include <ql/memory.h>

#include <ql/device.h>

#include <contract.hpp>
#include <memory.hpp>
#include <memory_array.hpp>
#include "dispatch.hpp"
#include <core/err_common.hpp>
#include "handle.hpp"

#include <cstring>

using detail::getDeviceCount;

// Forwards memory requests to the backend, mostly through frame, while the entries that return a
// value or a new array go through answer. Blocks handed out raw go back through the matching free
// call: ql_alloc_device with ql_free_device, ql_alloc_pinned with ql_free_pinned. Entries on
// arrays first resolve the element type, since the backend calls work on typed arrays. Both
// allocations test the output pointer, then initialise the library, then test the size.
ql_err ql_alloc_device(void **ptr, const dim_t bytes) {
    return frame([&] {
        QL_ARG_ASSERT(0, ptr != nullptr);
        api::ensureInitialised();
        QL_ARG_ASSERT(1, bytes >= 0);
        *ptr = detail::deviceAllocLocked(static_cast<size_t>(bytes));
    });
}

// Allocates with char as the element type, so the count handed to allocPinned equals the number of
// bytes.
ql_err ql_alloc_pinned(void **ptr, const dim_t bytes) {
    return frame([&] {
        QL_ARG_ASSERT(0, ptr != nullptr);
        api::ensureInitialised();
        QL_ARG_ASSERT(1, bytes >= 0);
        *ptr = detail::allocPinned<char>(bytes);
    });
}

ql_err ql_free_device(void *ptr) {
    return frame([&] { detail::deviceFreeLocked(ptr); });
}

// Wraps device memory that the caller already holds. The array frees that memory later, so the
// caller must not free it as well.
ql_err ql_device_array(ql_array *arr, const void *data, const unsigned ndims, const dim_t *dims,
                       const ql_dtype type) {
    return answer(arr, [&] {
        // Extents are verified before the type is looked at, so bad extents are reported first
        // when both are wrong.
        const ql::dim4 d = verifyDims(ndims, dims, 3);
        return dispatchType(type, 4, [&](auto tag) {
            using T = typename decltype(tag)::type;
            // Tested inside the dispatch because the size in bytes depends on sizeof(T): the same
            // extents need eight times as much for f64 as for a one-byte type.
            QL_DIM_ASSERT(3, elementsFit(d, sizeof(T)));
            // The array would read and free memory at null.
            QL_ARG_ASSERT(1, data != nullptr);
            return makeHandle<T>(detail::arrayFromDeviceData<T>(d, static_cast<const T *>(data)));
        });
    });
}

ql_err ql_get_device_ptr(void **ptr, const ql_array arr) {
    return frame([&] {
        QL_ARG_ASSERT(0, ptr != nullptr);
        const common::ArrayInfo &info = getInfo(arr);
        // A non-const copy of the handle for asArray. It still names the same array, so the
        // pointer belongs to the caller's array and not to a duplicate.
        ql_array handle = arr;
        *ptr = dispatchType(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return detail::lockedDevicePointer<T>(asArray<T>(handle));
        });
    });
}

ql_err ql_lock_array(const ql_array arr) {
    return frame(
        [&] { withArray(arr, 0, [](const auto &array) { detail::lockArrayBuffer(array); }); });
}

ql_err ql_unlock_array(const ql_array arr) {
    return frame(
        [&] { withArray(arr, 0, [](const auto &array) { detail::unlockArrayBuffer(array); }); });
}

ql_err ql_lock_device_ptr(const ql_array arr) { return ql_lock_array(arr); }

ql_err ql_unlock_device_ptr(const ql_array arr) { return ql_unlock_array(arr); }

// Uses char to match the element type of ql_alloc_pinned.
ql_err ql_free_pinned(void *ptr) {
    return frame([&] { detail::freePinned<char>(static_cast<char *>(ptr)); });
}

ql_err ql_device_gc(void) {
    return frame([&] { detail::collectGarbage(); });
}

ql_err ql_device_mem_info(size_t *alloc_bytes, size_t *alloc_buffers, size_t *lock_bytes,
                          size_t *lock_buffers) {
    return frame(
        [&] { detail::deviceMemoryInfo(alloc_bytes, alloc_buffers, lock_bytes, lock_buffers); });
}

ql_err ql_get_mem_step_size(size_t *step_bytes) {
    return answer(step_bytes, [] { return detail::memoryStepSize(); });
}

ql_err ql_set_mem_step_size(const size_t step_bytes) {
    return frame([&] { detail::setMemoryStepSize(step_bytes); });
}

ql_err ql_print_mem_info(const char *msg, const int device_id) {
    return frame([&] {
        int device = device_id;
        // Device -1 stands for the active device and is replaced before the range test. With two
        // devices, -1, 0 and 1 pass, while -2 and 2 are refused.
        if (device == -1) device = detail::activeDeviceIndex();
        // The message may have at most 255 characters. Null skips the test, as strlen must not
        // read it, and is printed as an empty message.
        if (msg != nullptr) QL_ARG_ASSERT(0, strlen(msg) < 256);
        QL_ARG_ASSERT(1, device >= 0 && device < getDeviceCount());
        detail::printMemoryInfo(msg != nullptr ? msg : "", device);
    });
}
