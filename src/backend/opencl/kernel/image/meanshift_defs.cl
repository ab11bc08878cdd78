/*
 * What the shared mean-shift rules (image/meanshift_rules.h, embedded after
 * this text) need in OpenCL C.
 */
#define QL_MEANSHIFT_FN
#define QL_MEANSHIFT_LOCAL __local
#define QL_MEANSHIFT_FMA(a, b, c) fma(a, b, c)
#define QL_MEANSHIFT_DIV(a, b) ((a) / (b))
#define QL_MEANSHIFT_TO_INT(x) ((int)(x))
#define QL_UNROLL
#define QL_NO_UNROLL
