/*
 * What the shared FAST rules (vision/fast_rules.h, embedded after this text)
 * need in OpenCL C.
 */
#define QL_FAST_FN
#define QL_FAST_PTR __global
#define QL_FAST_FMAXF(a, b) fmax(a, b)
