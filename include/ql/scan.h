/* Scans and positions: running sums and counts along a dimension, and the
   positions of the non-zero elements of an array. The caller owns every
   returned handle and releases it with ql_release_array. */
#ifndef QL_SCAN_H
#define QL_SCAN_H

#include <ql/defines.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The inclusive running sum of in along dim (0 to 3) as a new array of in's
   dims: element i along dim combines elements 0 to i of its line. f32, f64,
   c32, c64, s32, u32, s64 and u64 keep their type (integer sums wrap); u8
   and u16 are summed as u32, s16 as s32; b8 gives the u32 running count of
   its non-zero elements. A dim at or beyond in's number of dimensions (any
   dim for an array without elements) gives a new handle on in itself. dim
   below 0 or above 3 fails with QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_accum(ql_array *out, const ql_array in, const int dim);

/* The linear indices (x + y*d0 + z*d0*d1 + w*d0*d1*d2 over in's own dims,
   also for a view) of the non-zero elements of in, ascending, as a new u32
   array of dims (count, 1, 1, 1). NaN counts as non-zero, -0.0 as zero, a
   complex element when either part is non-zero. An input with no non-zero
   element (or no element) gives an empty array. */
QL_API ql_err ql_where(ql_array *out, const ql_array in);

#ifdef __cplusplus
}
#endif

#endif
