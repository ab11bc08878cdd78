// Device, backend and memory free functions of the class interface.
#pragma once

#include <ql/array.hpp>
#include <ql/defines.h>

#include <cstddef>

namespace ql {

QL_API void setDevice(const int device);
QL_API int getDevice();
QL_API int getDeviceCount();
// The device an array was created on.
QL_API int getDeviceId(const array &in);
QL_API bool isDoubleAvailable(const int device);
// Waits for all work queued on the device (-1: the active device).
QL_API void sync(const int device = -1);
QL_API void info();
// A copy of the device information text; release it with freeHost.
QL_API const char *infoString(const bool verbose = false);
// Name (64 bytes), platform (10), toolkit (64) and compute capability (10) of
// the active device.
QL_API void deviceInfo(char *d_name, char *d_platform, char *d_toolkit, char *d_compute);
QL_API void deviceMemInfo(size_t *alloc_bytes, size_t *alloc_buffers, size_t *lock_bytes,
                          size_t *lock_buffers);
QL_API void deviceGC();
QL_API void printMemInfo(const char *msg = nullptr, const int device_id = -1);
QL_API size_t getMemStepSize();
QL_API void setMemStepSize(const size_t step_bytes);

QL_API int devicecount();
QL_API int deviceget();
QL_API void deviceset(const int device);
QL_API void deviceprop(char *d_name, char *d_platform, char *d_toolkit, char *d_compute);

QL_API void setBackend(const ql_backend bknd);
QL_API ql_backend getActiveBackend();
QL_API int getAvailableBackends();
QL_API unsigned getBackendCount();
QL_API ql_backend getBackendId(const array &in);

// Device memory of the active device, locked for the caller until free.
QL_API void *alloc(const size_t elements, const ql_dtype type);
QL_API void free(const void *ptr);
// Host memory from the C heap; release it with freeHost.
QL_API void *allocHost(const size_t elements, const ql_dtype type);
QL_API void freeHost(const void *ptr);
// Page-locked host memory; release it with freePinned.
QL_API void *pinned(const size_t elements, const ql_dtype type);
QL_API void freePinned(const void *ptr);

// Typed forms for char, the unsigned and signed 8- to 32-bit integers, float,
// double and the two complex types.
template <typename T>
T *alloc(const size_t elements);
template <typename T>
T *allocHost(const size_t elements);
template <typename T>
T *pinned(const size_t elements);

}  // namespace ql
