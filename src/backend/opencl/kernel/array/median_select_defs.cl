/*
 * What the shared selection rules (median_select_rules.h, embedded after this
 * text) need in OpenCL C: T is the element type, IS_FLOAT marks f32 and f64,
 * whose order puts NaN after every number.
 */
#define QL_SELECT_FN
#define QL_SELECT_PTR __global
#ifdef IS_FLOAT
#define QL_SELECT_LESS(a, b) (isnan(b) ? !isnan(a) : (a) < (b))
#define QL_SELECT_TIES(v) ((v) == 0 || isnan(v))
#else
#define QL_SELECT_LESS(a, b) ((a) < (b))
#define QL_SELECT_TIES(v) 0
#endif
