// Memory entry points: device and pinned allocation, the device cache's
// statistics, garbage collection, allocation step and buffer table.
#include <ql/memory.h>

#include <ql/device.h>

#include "backend.hpp"
#include "backend_api.hpp"
#include "err_common.hpp"

#include <cstring>

using detail::getDeviceCount;

ql_err ql_alloc_device(void **ptr, const dim_t bytes) {
    try {
        QL_CHECK(ql_init());
        ARG_ASSERT(1, bytes >= 0);
        *ptr = detail::deviceAllocLocked(static_cast<size_t>(bytes));
    }
    CATCHALL;
    return QL_SUCCESS;
}

ql_err ql_alloc_pinned(void **ptr, const dim_t bytes) {
    try {
        QL_CHECK(ql_init());
        ARG_ASSERT(1, bytes >= 0);
        *ptr = detail::allocPinned<char>(bytes);
    }
    CATCHALL;
    return QL_SUCCESS;
}

ql_err ql_free_device(void *ptr) {
    try {
        detail::deviceFreeLocked(ptr);
    }
    CATCHALL;
    return QL_SUCCESS;
}

ql_err ql_free_pinned(void *ptr) {
    try {
        detail::freePinned<char>(static_cast<char *>(ptr));
    }
    CATCHALL;
    return QL_SUCCESS;
}

ql_err ql_device_gc(void) {
    try {
        detail::collectGarbage();
    }
    CATCHALL;
    return QL_SUCCESS;
}

ql_err ql_device_mem_info(size_t *alloc_bytes, size_t *alloc_buffers, size_t *lock_bytes,
                          size_t *lock_buffers) {
    try {
        detail::deviceMemoryInfo(alloc_bytes, alloc_buffers, lock_bytes, lock_buffers);
    }
    CATCHALL;
    return QL_SUCCESS;
}

ql_err ql_get_mem_step_size(size_t *step_bytes) {
    try {
        *step_bytes = detail::memoryStepSize();
    }
    CATCHALL;
    return QL_SUCCESS;
}

ql_err ql_set_mem_step_size(const size_t step_bytes) {
    try {
        detail::setMemoryStepSize(step_bytes);
    }
    CATCHALL;
    return QL_SUCCESS;
}

ql_err ql_print_mem_info(const char *msg, const int device_id) {
    try {
        int device = device_id;
        if (device == -1) device = detail::activeDeviceIndex();
        if (msg != nullptr) ARG_ASSERT(0, strlen(msg) < 256);
        ARG_ASSERT(1, device >= 0 && device < getDeviceCount());
        detail::printMemoryInfo(msg != nullptr ? msg : "", device);
    }
    CATCHALL;
    return QL_SUCCESS;
}
