/* Minimum and maximum with their positions, along one dimension or over the
   whole array.

   ql_imin / ql_imax (dim 0 to 3): out receives the values (the input's type)
   and idx the positions along dim (u32), both new arrays of the input's
   extents with 1 along dim. When dim is not below the input's number of
   dimensions (0 for an empty array), out is the input itself and idx a u32
   array of zeros of the input's extents.

   ql_imin_all / ql_imax_all: the value through real (and imag for complex
   inputs; imag may be null for real ones) and its column-major linear
   position through idx (not written when null). An empty array is refused
   (203).

   NaN elements are left out (a line of NaN only gives NaN at position 0);
   complex values compare by magnitude, b8 values as truth values (ql_imin
   and ql_imax give the stored byte, the _all forms its truth value, 1 or
   0); among equal values the minimum reports the last position, the
   maximum the first. Arrays of 2^31 elements or more are refused (203). */
#ifndef QL_IREDUCE_H
#define QL_IREDUCE_H

#include <ql/defines.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The minimum of in along dim (0 to 3, else QL_ERR_INVALID_ARGUMENT) in out, of in's type, and
   its index along dim in idx (u32; of equal minima the last), both of in's extents with 1 along
   dim. A dim beyond in's dimensions gives in itself and zero indices. Complex values compare by
   magnitude; NaN is skipped (an all-NaN line gives its first). out and idx must be distinct,
   non-null pointers (QL_ERR_INVALID_ARGUMENT). */
QL_API ql_err ql_imin(ql_array *out, ql_array *idx, const ql_array in, const int dim);
/* The maximum of in along dim and its index (of equal maxima the first), as ql_imin. */
QL_API ql_err ql_imax(ql_array *out, ql_array *idx, const ql_array in, const int dim);
/* The minimum of all elements of in through real (and imag for c32 and c64, where a null imag
   gives QL_ERR_INVALID_ARGUMENT) and its column-major index through idx (unless null); a null
   real gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_imin_all(double *real, double *imag, unsigned *idx, const ql_array in);
/* The maximum of all elements of in and its index, as ql_imin_all gives the minimum. */
QL_API ql_err ql_imax_all(double *real, double *imag, unsigned *idx, const ql_array in);

#ifdef __cplusplus
}
#endif

#endif
