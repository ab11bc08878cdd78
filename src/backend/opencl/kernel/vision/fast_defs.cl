/*
 * What the shared FAST rules (vision/fast_rules.h) and the neighbour maximum
 * (vision/neighbour_rules.h), embedded after this text, need in OpenCL C:
 * the comparison type FAST_REAL comes from the build options, the score map
 * is float, and a NaN score takes no part in the maximum.
 */
#define QL_FAST_FN
#define QL_FAST_REAL_FN
#define QL_FAST_REAL FAST_REAL
#define QL_FAST_NEXT_UP(v) nextafter(v, (FAST_REAL)INFINITY)
#define QL_FAST_NEXT_DOWN(v) nextafter(v, (FAST_REAL)(-INFINITY))
#define QL_NEIGHBOUR_FN
#define QL_NEIGHBOUR_PTR __global
#define QL_NEIGHBOUR_T float
#define QL_NEIGHBOUR_PICK(m, v) fmax(m, v)
