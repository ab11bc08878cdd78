// Device, backend and memory free functions: one function-interface call each.
#include <quelor.h>

#include "error.hpp"
#include "types.hpp"

#include <cstdint>

namespace ql {

void setDevice(const int device) { QL_THROW_ON_ERR(ql_set_device(device)); }

int getDevice() {
    // The zero is just a starting value: a failing call throws before the return, so the caller
    // cannot mistake it for a device number. The other getters here follow the same pattern.
    int device = 0;
    QL_THROW_ON_ERR(ql_get_device(&device));
    return device;
}

int getDeviceCount() {
    int count = 0;
    QL_THROW_ON_ERR(ql_get_device_count(&count));
    return count;
}

int getDeviceId(const array &in) {
    int device = 0;
    QL_THROW_ON_ERR(ql_get_device_id(&device, in.get()));
    return device;
}

bool isDoubleAvailable(const int device) {
    bool available = false;
    QL_THROW_ON_ERR(ql_get_dbl_support(&available, device));
    return available;
}

void sync(const int device) { QL_THROW_ON_ERR(ql_sync(device)); }

void info() { QL_THROW_ON_ERR(ql_info()); }

const char *infoString(const bool verbose) {
    char *text = nullptr;
    QL_THROW_ON_ERR(ql_info_string(&text, verbose));
    // The pointer is handed on as received; nothing here copies or frees the text.
    return text;
}

// The four buffers belong to the caller and go through as given, with no lengths beside them.
void deviceInfo(char *d_name, char *d_platform, char *d_toolkit, char *d_compute) {
    QL_THROW_ON_ERR(ql_device_info(d_name, d_platform, d_toolkit, d_compute));
}

void deviceMemInfo(size_t *alloc_bytes, size_t *alloc_buffers, size_t *lock_bytes,
                   size_t *lock_buffers) {
    QL_THROW_ON_ERR(ql_device_mem_info(alloc_bytes, alloc_buffers, lock_bytes, lock_buffers));
}

void deviceGC() { QL_THROW_ON_ERR(ql_device_gc()); }

void printMemInfo(const char *msg, const int device_id) {
    QL_THROW_ON_ERR(ql_print_mem_info(msg, device_id));
}

size_t getMemStepSize() {
    size_t step = 0;
    QL_THROW_ON_ERR(ql_get_mem_step_size(&step));
    return step;
}

void setMemStepSize(const size_t step_bytes) { QL_THROW_ON_ERR(ql_set_mem_step_size(step_bytes)); }

// These four forward to the functions above, so an exception names the forwarded function, such as
// getDevice, and not the one the caller used.
int devicecount() { return getDeviceCount(); }
int deviceget() { return getDevice(); }
void deviceset(const int device) { setDevice(device); }
void deviceprop(char *d_name, char *d_platform, char *d_toolkit, char *d_compute) {
    deviceInfo(d_name, d_platform, d_toolkit, d_compute);
}

void setBackend(const ql_backend bknd) { QL_THROW_ON_ERR(ql_set_backend(bknd)); }

ql_backend getActiveBackend() {
    ql_backend backend = QL_BACKEND_DEFAULT;
    QL_THROW_ON_ERR(ql_get_active_backend(&backend));
    return backend;
}

int getAvailableBackends() {
    int backends = 0;
    QL_THROW_ON_ERR(ql_get_available_backends(&backends));
    return backends;
}

unsigned getBackendCount() {
    unsigned count = 0;
    QL_THROW_ON_ERR(ql_get_backend_count(&count));
    return count;
}

ql_backend getBackendId(const array &in) {
    ql_backend backend = QL_BACKEND_DEFAULT;
    QL_THROW_ON_ERR(ql_get_backend_id(&backend, in.get()));
    return backend;
}

namespace {

// elements x element size, refused where it would not fit the byte count.
dim_t byteCount(size_t elements, ql_dtype type, const char *func, unsigned line) {
    const size_t size = elementSize(type);
    // Dividing the limit instead of multiplying first keeps the test itself from wrapping. With
    // 8-byte elements, 1152921504606846975 pass and one more is refused. The bound is the signed
    // maximum because the result is a dim_t.
    if (elements > static_cast<size_t>(INT64_MAX) / size)
        throwMessage("Allocation size overflows", QL_ERR_INVALID_ARGUMENT, func, __FILE__, line);
    return static_cast<dim_t>(elements * size);
}

}  // namespace

// The size is given in elements, not bytes. byteCount runs as an argument, before the allocation
// call, so an oversized request throws with nothing allocated. The signature and line are taken
// here so that the error names this function and not the helper.
void *alloc(const size_t elements, const ql_dtype type) {
    void *ptr = nullptr;
    QL_THROW_ON_ERR(
        ql_alloc_device(&ptr, byteCount(elements, type, __PRETTY_FUNCTION__, __LINE__)));
    return ptr;
}

// Each release function calls its own entry: alloc pairs with free, allocHost with freeHost,
// pinned with freePinned. The const_cast only lets callers pass pointers to const. Inside
// namespace ql an unqualified free finds this function before the C library's.
void free(const void *ptr) { QL_THROW_ON_ERR(ql_free_device(const_cast<void *>(ptr))); }

void *allocHost(const size_t elements, const ql_dtype type) {
    void *ptr = nullptr;
    QL_THROW_ON_ERR(ql_alloc_host(&ptr, byteCount(elements, type, __PRETTY_FUNCTION__, __LINE__)));
    return ptr;
}

void freeHost(const void *ptr) { QL_THROW_ON_ERR(ql_free_host(const_cast<void *>(ptr))); }

void *pinned(const size_t elements, const ql_dtype type) {
    void *ptr = nullptr;
    QL_THROW_ON_ERR(
        ql_alloc_pinned(&ptr, byteCount(elements, type, __PRETTY_FUNCTION__, __LINE__)));
    return ptr;
}

void freePinned(const void *ptr) { QL_THROW_ON_ERR(ql_free_pinned(const_cast<void *>(ptr))); }

// The typed forms derive the dtype from T through ScalarTag and reuse the untyped overloads, size
// check included. The memory is only cast: no constructor of T runs.
template <typename T>
T *alloc(const size_t elements) {
    return static_cast<T *>(alloc(elements, ScalarTag<T>::value));
}
template <typename T>
T *allocHost(const size_t elements) {
    return static_cast<T *>(allocHost(elements, ScalarTag<T>::value));
}
template <typename T>
T *pinned(const size_t elements) {
    return static_cast<T *>(pinned(elements, ScalarTag<T>::value));
}

// The template bodies live in this source file, so other sources can link only against the types
// instantiated here. A new element type has to be in the list for its typed allocation to link.
#define QL_INSTANTIATE_ALLOC(T, TY, ...)           \
    template QL_API T *alloc<T>(const size_t);     \
    template QL_API T *allocHost<T>(const size_t); \
    template QL_API T *pinned<T>(const size_t);
QL_FOR_NARROW_TYPES(QL_INSTANTIATE_ALLOC, )
#undef QL_INSTANTIATE_ALLOC

}  // namespace ql
