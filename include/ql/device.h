/* Device and backend entry points of the function interface. */
#ifndef QL_DEVICE_H
#define QL_DEVICE_H

#include <ql/defines.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Initialises the backend and its device manager; safe to call repeatedly.
   On OpenCL a start that the system cannot give now (fewer than 8 free file
   descriptors, or fewer host threads than the driver starts) is refused
   with QL_ERR_RUNTIME and a text that says so, and a later call starts. */
QL_API ql_err ql_init(void);

/* Prints the device information text (library, platform, one line per
   device, the active one in square brackets) to standard output. */
QL_API ql_err ql_info(void);

/* The device information text, allocated with ql_alloc_host (free it with
   ql_free_host). verbose is reserved. */
QL_API ql_err ql_info_string(char **str, const bool verbose);

/* Name (64 bytes, blanks as underscores), platform (10), toolkit (64) and
   compute capability (10) of the active device. */
QL_API ql_err ql_device_info(char *d_name, char *d_platform, char *d_toolkit, char *d_compute);

/* The number of devices of this library's backend; a null pointer gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_get_device_count(int *num_of_devices);

/* Whether device (an index) computes in double precision (f64, c64); a null pointer gives
   QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_get_dbl_support(bool *available, const int device);

/* Makes device the active device of the process. */
QL_API ql_err ql_set_device(const int device);

/* The index of the active device; a null pointer gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_get_device(int *device);

/* Waits until all work queued on the device has finished; -1 is the active
   device. */
QL_API ql_err ql_sync(const int device);

/* Runs the pending work of a lazy array now. */
QL_API ql_err ql_eval(ql_array arr);

/* The backend and the device index an array was created for. */

/* The backend an array was created for; a null handle gives QL_ERR_INVALID_ARGUMENT, a null
   backend QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_get_backend_id(ql_backend *backend, const ql_array in);
/* The index of the device an array was created for (it need not be the active one); a null
   handle or a null device gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_get_device_id(int *device, const ql_array in);

/* The backend of this library (QL_BACKEND_CUDA or QL_BACKEND_OPENCL). */
QL_API ql_err ql_get_active_backend(ql_backend *backend);

/* A bit mask of the backends this library offers: its own only. */
QL_API ql_err ql_get_available_backends(int *backends);

/* The number of backends this library offers: always 1; a null pointer gives
   QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_get_backend_count(unsigned *num_backends);

/* Succeeds for the library's own backend; any other is an invalid argument. */
QL_API ql_err ql_set_backend(const ql_backend bknd);

#ifdef __cplusplus
}
#endif

#endif
