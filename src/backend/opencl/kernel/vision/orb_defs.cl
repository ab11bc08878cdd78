/*
 * What the shared per-feature steps of the oriented binary feature detector
 * (vision/orb_rules.h, embedded after this text) need in OpenCL C; T comes
 * from the build options. The sums and products are written as they come:
 * the compiler rounds them the same way wherever the rules are used.
 */
#define QL_ORB_FN inline
#define QL_ORB_T_FN inline
#define QL_ORB_PTR __global
#define QL_ORB_PATTERN __constant
#define QL_ORB_LONG long
#define QL_ORB_ROUND(v) round(v)
#define QL_ORB_CEIL(v) ceil(v)
#define QL_ORB_SQRT(v) sqrt(v)
#define QL_ORB_FMA(a, b, c) fma(a, b, c)
#define QL_ORB_ADD(a, b) ((a) + (b))
#define QL_ORB_SUB(a, b) ((a) - (b))
#define QL_ORB_MUL(a, b) ((a) * (b))
#define QL_ORB_ISNAN(v) isnan(v)
#define QL_ORB_BITS(v) as_uint(v)
#define QL_ORB_ULONG ulong
