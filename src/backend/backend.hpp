// The backend alias of the interface layer: `detail` names the backend that
// the library being compiled is built for, so every entry point is written
// once for both libraries. Each backend's backend_api.hpp gathers the names
// (the same in both) that the interface layer may call through `detail`.
#pragma once

#if defined(QL_BUILD_CUDA_BACKEND)
#include "cuda/backend_api.hpp"
namespace detail = cuda;
#elif defined(QL_BUILD_OPENCL_BACKEND)
#include "opencl/backend_api.hpp"
namespace detail = opencl;
#endif
