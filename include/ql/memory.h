/* Memory entry points of the function interface. */
#ifndef QL_MEMORY_H
#define QL_MEMORY_H

#include <ql/defines.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Device memory of the active device, locked for the caller until
   ql_free_device; 0 bytes give null. */
QL_API ql_err ql_alloc_device(void **ptr, const dim_t bytes);
QL_API ql_err ql_free_device(void *ptr);

/* Page-locked host memory; free it with ql_free_pinned. */
QL_API ql_err ql_alloc_pinned(void **ptr, const dim_t bytes);
QL_API ql_err ql_free_pinned(void *ptr);

/* Host memory from the C heap; texts handed out by the library use it too. */
QL_API ql_err ql_alloc_host(void **ptr, const dim_t bytes);
QL_API ql_err ql_free_host(void *ptr);

/* Frees the cached (unused) buffers of the active device. */
QL_API ql_err ql_device_gc(void);

/* Bytes and buffers held by the active device's cache (in use and cached),
   then those in use; null pointers are skipped. */
QL_API ql_err ql_device_mem_info(size_t *alloc_bytes, size_t *alloc_buffers,
                                 size_t *lock_bytes, size_t *lock_buffers);

/* The rounding step of device allocations in bytes. */
QL_API ql_err ql_get_mem_step_size(size_t *step_bytes);
QL_API ql_err ql_set_mem_step_size(const size_t step_bytes);

/* Prints msg and the buffer table of a device (-1: the active device). */
QL_API ql_err ql_print_mem_info(const char *msg, const int device_id);

#ifdef __cplusplus
}
#endif

#endif
