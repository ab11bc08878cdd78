/*
 * What the shared neighbour maximum (vision/neighbour_rules.h, embedded
 * after this text) needs in OpenCL C for the Harris responses of T: the
 * larger of two, a NaN taken as it comes.
 */
inline T ql_harris_larger(T a, T b) { return a > b ? a : b; }

#define QL_NEIGHBOUR_FN
#define QL_NEIGHBOUR_PTR __global
#define QL_NEIGHBOUR_T T
#define QL_NEIGHBOUR_PICK(m, v) ql_harris_larger(m, v)

/* And what the shared Harris steps (vision/harris_rules.h) need. */
#define QL_HARRIS_FN inline
#define QL_HARRIS_PTR __global
