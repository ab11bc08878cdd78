// The cuRAND device interface (XORWOW states, curand_init with subsequence
// skip-ahead, curand, the uniform and normal draws): the toolkit's own header
// in both builds. On the host it compiles with the host compiler against the
// stand-in; its host paths of the MTGP32 generator, which we never call,
// declare blockDim and threadIdx as constants of their own, so those two
// names are kept apart from the stand-in's built-in variables while the
// header is read.
#pragma once

#include <cuda_runtime.h>
#include <library_types.h>
#include <vector_types.h>

#if defined(__CUDACC__)
#include <curand_kernel.h>
#else
#pragma push_macro("blockDim")
#pragma push_macro("threadIdx")
#undef blockDim
#undef threadIdx
#define blockDim qlCurandHostBlockDim
#define threadIdx qlCurandHostThreadIdx
#include <curand_kernel.h>
#undef blockDim
#undef threadIdx
#pragma pop_macro("threadIdx")
#pragma pop_macro("blockDim")
#endif
