/*
 * What the shared homography rules (vision/homography_rules.h, embedded after
 * this text) need in OpenCL C.
 */
#define QL_PAIR_FN
#define QL_FIT_FN
#define QL_FIT_GLOBAL __global
#define QL_FIT_LOCAL __local
#define QL_FIT_BARRIER() barrier(CLK_LOCAL_MEM_FENCE)
#define QL_PAIR_SQRTF(x) sqrt(x)
