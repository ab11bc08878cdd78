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
/* Frees memory from ql_alloc_device or ql_get_device_ptr: clears the
   caller's lock. Memory that an array used (ql_device_array,
   ql_get_device_ptr) returns to the cache once no array uses it any more.
   Memory from ql_alloc_device that no array ever used is never reused: it
   stays counted as in use by ql_device_mem_info (its buffers and bytes),
   also after ql_device_gc, until the process ends. Memory that the library
   has given back to the device already (one of the last 4096 such
   pointers, not handed out again since) is refused with
   QL_ERR_INVALID_ARGUMENT (202) and nothing is freed. Any other pointer is
   the caller's own memory and is freed at once. On OpenCL, where a
   destroyed cl_mem cannot be asked about, a caller's own cl_mem that no
   call of the library saw is refused the same way should it have the
   address of one the library destroyed lately; give it to ql_device_array
   or release it with clReleaseMemObject. A null pointer does nothing. */
QL_API ql_err ql_free_device(void *ptr);

/* An array of dims over device memory, which it takes over without a copy:
   on CUDA a device pointer, on OpenCL a cl_mem. Memory from ql_alloc_device
   returns to the cache once the array's last holder is gone and
   ql_free_device was called, in either order. */
QL_API ql_err ql_device_array(ql_array *arr, const void *data, const unsigned ndims,
                              const dim_t *dims, const ql_dtype type);

/* The device memory of arr, which becomes the array's alone (a view or a
   shared buffer is copied first) and stays locked for the caller until
   ql_unlock_array or ql_free_device. On OpenCL it is a cl_mem. */
QL_API ql_err ql_get_device_ptr(void **ptr, const ql_array arr);

/* Keep arr's buffer out of the cache after the array goes (and let it
   return); the lock is a flag, not a count. */

/* Marks arr's buffer as the user's: it stays out of the cache after the array goes. A null
   handle gives QL_ERR_INVALID_ARRAY. */
QL_API ql_err ql_lock_array(const ql_array arr);
/* Returns arr's buffer to the library: it goes back to the cache once the array goes. A null
   handle gives QL_ERR_INVALID_ARRAY. */
QL_API ql_err ql_unlock_array(const ql_array arr);
/* The same as ql_lock_array. */
QL_API ql_err ql_lock_device_ptr(const ql_array arr);
/* The same as ql_unlock_array. */
QL_API ql_err ql_unlock_device_ptr(const ql_array arr);

/* Page-locked host memory; free it with ql_free_pinned. */
QL_API ql_err ql_alloc_pinned(void **ptr, const dim_t bytes);
/* Frees memory from ql_alloc_pinned; a null pointer does nothing. */
QL_API ql_err ql_free_pinned(void *ptr);

/* Host memory from the C heap; texts handed out by the library use it too. */
QL_API ql_err ql_alloc_host(void **ptr, const dim_t bytes);
/* Frees memory from ql_alloc_host and the texts the library hands out (free()); a null pointer
   does nothing. */
QL_API ql_err ql_free_host(void *ptr);

/* Frees the cached (unused) buffers of the active device and gives the
   host memory they held back to the system. */
QL_API ql_err ql_device_gc(void);

/* Bytes and buffers held by the active device's cache (in use and cached),
   then those in use; null pointers are skipped. Freed buffers stay cached
   for reuse until ql_device_gc, or until the device's buffers in use reach
   most of its memory or the buffers held reach QL_MAX_BUFFERS (default
   1000): the next allocation then frees every cached buffer first. On a
   device whose memory is the host's (a CPU or integrated device, and the
   CUDA library's host stand-in), cached buffers hold at most
   QL_MAX_CACHED_MB MiB: a release past it frees cached buffers, those
   released longest ago first (a loop's buffers of the sizes it uses now
   stay cached), and the host heap gives the memory of freed buffers back to
   the system once 16 MiB of them were freed. The buffers of 128 KiB and
   more of an OpenCL CPU device lie in pages of their own, apart from the
   heap: a freed one's pages go back to the system at once, but for 32 MiB
   of them kept for the next buffers, which ql_device_gc gives back too. The
   default is a sixteenth of the host memory the process may use, and no
   less than 256 MiB unless that is more than a quarter of it; that memory
   is the least of the physical memory, the memory limit of the process's
   control group and its soft address-space and data limits (RLIMIT_AS,
   RLIMIT_DATA). Set,
   QL_MAX_CACHED_MB bounds every device's cache (0 caches nothing); both
   variables are read when the library's memory manager is built. */
QL_API ql_err ql_device_mem_info(size_t *alloc_bytes, size_t *alloc_buffers, size_t *lock_bytes,
                                 size_t *lock_buffers);

/* The rounding step of device allocations in bytes. */
QL_API ql_err ql_get_mem_step_size(size_t *step_bytes);
/* Sets the rounding step of device allocations in bytes (0 counts as 1). */
QL_API ql_err ql_set_mem_step_size(const size_t step_bytes);

/* Prints msg and the buffer table of a device (-1: the active device). */
QL_API ql_err ql_print_mem_info(const char *msg, const int device_id);

#ifdef __cplusplus
}
#endif

#endif
