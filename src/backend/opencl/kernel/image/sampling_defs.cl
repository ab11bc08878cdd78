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

/* QL_BLEND_TERM and QL_BLEND_TAKEN of sampling.h for eight lanes of samples
   p of weights w: the term w p, 0 where w is 0, and the sample the range
   takes, first where w is 0. */
inline float8 ql_term8(const float8 w, const float8 p) {
    return select(w * p, (float8)(0.0f), w == (float8)(0.0f));
}
inline float8 ql_taken8(const float8 w, const float8 p, const float8 first) {
    return select(p, first, w == (float8)(0.0f));
}
