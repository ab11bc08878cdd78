/* OpenCL interop of the qlopencl library: hand the library your own device,
   context and queue, read back the ones it uses. Only qlopencl exports these. */
#ifndef QL_OPENCL_H
#define QL_OPENCL_H

#include <ql/defines.h>

/* The interop functions take types of every OpenCL version, so the version
   the OpenCL headers target is the program's own choice: the
   CL_TARGET_OPENCL_VERSION it defined, or else the C++ wrapper's
   CL_HPP_TARGET_OPENCL_VERSION (which the wrapper, included later, makes the
   target too), or else the OpenCL headers' own default. This header sets no
   version of its own, so OpenCL headers included after it (the C++ wrapper)
   see the version they would have seen without it. */
#if !defined(CL_TARGET_OPENCL_VERSION) && defined(CL_HPP_TARGET_OPENCL_VERSION)
#define CL_TARGET_OPENCL_VERSION CL_HPP_TARGET_OPENCL_VERSION
#endif
#include <CL/cl.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Appends a user entry after the built-in devices; a null queue makes one. */
QL_API ql_err qlcl_add_device_context(cl_device_id dev, cl_context ctx, cl_command_queue que);
/* Removes a user entry; neither the active entry nor a built-in one.
   The library then lets go of what it made for the entry's context: its
   free buffers, the programs and fused kernels built for it, and the
   calling thread's kernel objects and device-library programs of it;
   another thread's kernel objects of it go at that thread's next kernel
   launch, or at its end. The references taken on the device, context and
   queue are given back, so that the caller's release can destroy the
   context, unless arrays made on the entry are still held or the entry ran
   transforms or matrix products: the FFT and BLAS libraries keep their own
   programs of a context until the process ends. */
QL_API ql_err qlcl_delete_device_context(cl_device_id dev, cl_context ctx);
/* Makes the first entry with this device and context active. */
QL_API ql_err qlcl_set_device_context(cl_device_id dev, cl_context ctx);
/* The context of the active device; with retain the caller gets a reference
   of its own. A null ctx gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err qlcl_get_context(cl_context *ctx, const bool retain);
/* The command queue of the active device; with retain the caller gets a reference of its own. A
   null queue gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err qlcl_get_queue(cl_command_queue *queue, const bool retain);
/* The cl_device_id of the active device; a null id gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err qlcl_get_device_id(cl_device_id *id);
/* Makes the first entry with this device handle active. */
QL_API ql_err qlcl_set_device_id(cl_device_id id);
/* CL_DEVICE_TYPE of the active device; a null res gives
   QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err qlcl_get_device_type(int *res);
/* Platform of the active device: 0 AMD, 1 APPLE, 2 INTEL, 3 NVIDIA,
   4 BEIGNET, 5 POCL, -1 other; a null res gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err qlcl_get_platform(int *res);

#ifdef __cplusplus
}
#endif

#endif
