/*
 * What the shared homography rules (vision/homography_rules.h, embedded after
 * this text) need in OpenCL C.
 */
#define QL_PAIR_FN
#define QL_FIT_FN
#define QL_FIT_GLOBAL __global
#define QL_FIT_UNROLL
#define QL_PAIR_SQRTF(x) sqrt(x)
#define QL_FLOAT_BITS(x) as_uint(x)
#define QL_BITS_FLOAT(u) as_float(u)
