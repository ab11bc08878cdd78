// Loop unrolling requests of the CUDA kernels. nvcc takes them; the host
// compilers of the stand-in build know no such pragma, so there they expand
// to nothing (the loops are unrolled, or not, as the optimiser sees fit).
#pragma once

#if defined(__CUDACC__)
#define QL_UNROLL _Pragma("unroll")
#define QL_NO_UNROLL _Pragma("unroll 1")
#else
#define QL_UNROLL
#define QL_NO_UNROLL
#endif
