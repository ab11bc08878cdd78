/* Shape and data-movement entry points of the function interface: new
   dimensions over the same elements, reversal, concatenation, repetition,
   permutation of dimensions, circular shift, transposition and element
   selection under a b8 condition.

   Every function that returns an array writes a new handle through its first
   argument only on success; the caller owns it and releases it with
   ql_release_array. ql_transpose_inplace, ql_replace and ql_replace_scalar
   write into the array they are given, in its own buffer, so every handle
   that shares that buffer sees the new contents. */
#ifndef QL_SHAPE_H
#define QL_SHAPE_H

#include <ql/defines.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The same elements in column-major order under ndims new extents (values
   past the fourth are ignored, missing ones are 1). A packed input is shared,
   not copied; a strided one is packed first. The element counts must agree
   (203). */
QL_API ql_err ql_moddims(ql_array *out, const ql_array in, const unsigned ndims,
                         const dim_t *const dims);

/* All elements as one column. */
QL_API ql_err ql_flat(ql_array *out, const ql_array in);

/* The elements in reversed order along dim. A dim at or beyond the array's
   number of dimensions gives a second handle to the same data. */
QL_API ql_err ql_flip(ql_array *out, const ql_array in, const unsigned dim);

/* first and then second along dim (0 to 3). The two must have one element
   type, elements, and equal extents along every other dimension. */
QL_API ql_err ql_join(ql_array *out, const int dim, const ql_array first, const ql_array second);

/* The n_arrays inputs (2 to 10) one after another along dim. */
QL_API ql_err ql_join_many(ql_array *out, const int dim, const unsigned n_arrays,
                           const ql_array *inputs);

/* in repeated x, y, z and w times along dimensions 0 to 3. */
QL_API ql_err ql_tile(ql_array *out, const ql_array in, const unsigned x, const unsigned y,
                      const unsigned z, const unsigned w);

/* Dimension k of the result is dimension (x, y, z, w)[k] of in; the four
   numbers are a permutation of 0 to 3. */
QL_API ql_err ql_reorder(ql_array *out, const ql_array in, const unsigned x, const unsigned y,
                         const unsigned z, const unsigned w);

/* Circular shift: the element at index i along dimension k moves to
   (i + amount_k) modulo the extent; any amount, negative or larger than the
   extent, is accepted. An array without elements is refused with
   QL_ERR_INVALID_SIZE (203). */
QL_API ql_err ql_shift(ql_array *out, const ql_array in, const int x, const int y, const int z,
                       const int w);

/* Every matrix of the batch (dimensions 2 and 3) transposed; with conjugate,
   the imaginary parts of complex elements change sign. */
QL_API ql_err ql_transpose(ql_array *out, ql_array in, const bool conjugate);

/* The same in the array's own storage; its first two extents must be equal
   (203). */
QL_API ql_err ql_transpose_inplace(ql_array in, const bool conjugate);

/* Element by element: a where cond (b8) is non-zero, else b. a and b have one
   type; along each dimension their extents are equal or one of them is 1
   (repeated), and cond's extent is the smaller of the two. */
QL_API ql_err ql_select(ql_array *out, const ql_array cond, const ql_array a, const ql_array b);

/* a where cond is non-zero, else the scalar converted to a's type; cond has
   a's dims. */
QL_API ql_err ql_select_scalar_r(ql_array *out, const ql_array cond, const ql_array a,
                                 const double b);

/* The scalar where cond is non-zero, else b; cond has b's dims. */
QL_API ql_err ql_select_scalar_l(ql_array *out, const ql_array cond, const double a,
                                 const ql_array b);

/* In place: a keeps its element where cond is non-zero and takes b's
   elsewhere; b may repeat extents of 1, and cond has a's extents or, along
   each dimension, the smaller of a's and b's. cond and b are read as they were
   before the write, also where they share a's buffer (views of one array). */
QL_API ql_err ql_replace(ql_array a, const ql_array cond, const ql_array b);

/* In place: a keeps its element where cond is non-zero and takes the scalar
   elsewhere; cond has a's dims and is read as it was before the write. */
QL_API ql_err ql_replace_scalar(ql_array a, const ql_array cond, const double b);

#ifdef __cplusplus
}
#endif

#endif
