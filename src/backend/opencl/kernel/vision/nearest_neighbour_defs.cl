/*
 * What the shared matcher rules (vision/match_rules.h, embedded after this
 * text) need in OpenCL C; S and T come from the build options.
 */
#ifdef USE_DOUBLE
#pragma OPENCL EXTENSION cl_khr_fp64 : enable
#endif

#define QL_MATCH_SUM_FN
#define QL_MATCH_ELEMENT_FN
#define QL_MATCH_GLOBAL __global
#define QL_MATCH_LOCAL __local
