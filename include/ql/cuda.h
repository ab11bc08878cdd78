/* CUDA interop of the CUDA backend library: the stream the library uses for a
   device, and the mapping between the library's device indexes and the CUDA
   runtime's device ordinals. */
#ifndef QL_CUDA_H
#define QL_CUDA_H

#include <ql/defines.h>

#include <cuda_runtime_api.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The stream of the device with index id (created when the device had none);
   an id without a device or a null stream gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err qlcu_get_stream(cudaStream_t *stream, int id);

/* The CUDA runtime's ordinal of the device with index id; -1 for an index the
   library has no device for. A null nativeid gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err qlcu_get_native_id(int *nativeid, int id);

/* Makes the device with the runtime ordinal nativeid active. */
QL_API ql_err qlcu_set_native_id(int nativeid);

#ifdef __cplusplus
}
#endif

#endif
