// The backend alias of the interface layer: `detail` names the backend that
// the library being compiled is built for, so every entry point is written
// once for both libraries.
#pragma once

#if defined(QL_BUILD_CUDA_BACKEND)
namespace cuda {}
namespace detail = cuda;
#elif defined(QL_BUILD_OPENCL_BACKEND)
namespace opencl {}
namespace detail = opencl;
#endif
