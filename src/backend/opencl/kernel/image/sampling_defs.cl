/*
 * What the shared sampling rules (image/sampling.h, embedded after this
 * text) need in OpenCL C. Positions are computed without fused operations,
 * as on every other device, so that both libraries pick the same pixels.
 */
#pragma OPENCL FP_CONTRACT OFF
#define QL_SAMPLE_FN
#define QL_SAMPLE_LONG long
#define QL_MATRIX_SRC __global const
#define QL_FLOORF(x) floor(x)
#define QL_ROUNDF(x) round(x)
#define QL_FMUL(a, b) ((a) * (b))
#define QL_FADD(a, b) ((a) + (b))
#define QL_FDIV(a, b) ((a) / (b))
