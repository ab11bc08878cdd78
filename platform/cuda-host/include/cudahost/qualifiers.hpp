// The device-code qualifiers, for the host compiler. Kernels are ordinary
// functions; __shared__ variables are function statics, which every thread
// of a block sees because the threads of a block run as fibers of one host
// thread and blocks run one after another.
#pragma once

#define __host__
#define __device__
#define __global__
#define __constant__
#define __managed__
#define __shared__ static
#define __forceinline__ __inline__ __attribute__((always_inline))
#define __align__(n) __attribute__((aligned(n)))
#define __launch_bounds__(...)
#define __device_builtin__

// Device code that wants to know it is running on the stand-in.
#define CUDAHOST_STANDIN 1
