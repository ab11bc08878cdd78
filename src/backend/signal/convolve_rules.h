/* The integer a convolution result stands for, one rule for both roads
   (the spatial kernels' sums and the frequency road's transforms) of both
   libraries, written in the language CUDA C++ and OpenCL C share. The CUDA
   kernels include this file, the OpenCL programs have it embedded in front
   of their own text. The CUDA kernels define before it
     QL_CONV_FN            the qualifiers of a function of these rules
   which OpenCL C leaves empty. */
#ifndef QL_CONVOLVE_RULES_H
#define QL_CONVOLVE_RULES_H

#ifndef QL_CONV_FN
#define QL_CONV_FN
#endif

/* A finished f32 result v moved past the integer it lies within
   min(1/64 + |v| / 2^17, 1/4) of (the frequency road's round-off, held
   below one half so that no result moves past more than the one integer
   it is taken as): truncated toward zero, it gives that integer, and any
   other v its own truncation, so that both roads store the same integer
   for a result the transform leaves a little off (52.997 is 53 on both).
   NaN stays NaN. */
QL_CONV_FN float ql_conv_snap(float v) {
    const float size = v < 0.0f ? -v : v;
    const float grown = 0.015625f + size * 7.62939453125e-06f;
    const float slack = grown < 0.25f ? grown : 0.25f;
    return v < 0.0f ? v - slack : v + slack;
}

#endif
