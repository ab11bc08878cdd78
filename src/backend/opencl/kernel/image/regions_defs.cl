/*
 * What the shared labelling rules (image/regions_rules.h, embedded after
 * this text) need in OpenCL C: plain functions over global buffers.
 */
#define QL_REGIONS_FN
#define QL_REGIONS_PTR __global
