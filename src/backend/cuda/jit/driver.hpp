// The CUDA driver calls of the JIT. The host build calls the stand-in
// directly; the toolkit build loads the driver when it is first needed, so
// that the library loads (and its offline checks run) on machines without a
// GPU driver, where these calls fail with CUDA_ERROR_NO_DEVICE.
#pragma once

#include <cuda.h>

namespace cuda {
namespace driver {

// Throws QlError QL_ERR_DRIVER_UNAVAILABLE, naming the library, when the
// driver (libcuda.so.1) or one of its entry points cannot be loaded. The host
// build's driver is the stand-in, always there.
void requireDriver();

CUresult linkCreate(unsigned n, CUjit_option *options, void **values, CUlinkState *state);
CUresult linkAddData(CUlinkState state, CUjitInputType type, void *data, size_t size,
                     const char *name);
CUresult linkComplete(CUlinkState state, void **image, size_t *size);
CUresult linkDestroy(CUlinkState state);
CUresult moduleLoadData(CUmodule *module, const void *image);
CUresult moduleGetFunction(CUfunction *function, CUmodule module, const char *name);
CUresult moduleUnload(CUmodule module);
CUresult launchKernel(CUfunction f, const unsigned grid[3], const unsigned block[3],
                      CUstream stream, void **params);

}  // namespace driver
}  // namespace cuda
