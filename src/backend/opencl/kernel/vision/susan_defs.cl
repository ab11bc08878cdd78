/*
 * What the shared neighbour maximum (vision/neighbour_rules.h, embedded
 * after this text) needs in OpenCL C for the SUSAN responses of T: the
 * larger of two, a NaN operand of a floating type ignored.
 */
inline T ql_susan_greater(T a, T b) {
#if IS_FLOAT
    if (isnan(a)) return b;
    if (isnan(b)) return a;
#endif
    return a > b ? a : b;
}

#define QL_NEIGHBOUR_FN
#define QL_NEIGHBOUR_PTR __global
#define QL_NEIGHBOUR_T T
#define QL_NEIGHBOUR_PICK(m, v) ql_susan_greater(m, v)
