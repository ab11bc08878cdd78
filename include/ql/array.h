/* Array handle entry points of the function interface: creating, copying,
   sharing, reading, writing, describing and releasing arrays; strided arrays
   and their layout; the sample operation. */
#ifndef QL_ARRAY_H
#define QL_ARRAY_H

#include <ql/defines.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

/* Where a caller's data pointer lives. */
typedef enum QL_ENUM_BASE {
    qlDevice = 0, /* device memory of the library's backend */
    qlHost = 1    /* host memory */
} ql_source;

/* The parameter of the sample operation; the library gives it no meaning. */
typedef enum { QL_SOMEENUM_ALL = 0 } ql_someenum_t;

#ifdef __cplusplus
extern "C" {
#endif

/* A new array of ndims (1 to 4) extents, each at least 1, holding a copy of
   the host data (elements x element size bytes). The data is read in
   column-major order, dimension 0 fastest: element (i, j) is data[i + j *
   dims[0]]. Row-major data, such as a camera frame of 480 rows of 640
   pixels, given as (480, 640) comes out scrambled with no error; give it as
   (640, 480), so each row is a column, and transpose (ql_transpose) when
   rows must lie along dimension 0. */
QL_API ql_err ql_create_array(ql_array *arr, const void *const data, const unsigned ndims,
                              const dim_t *const dims, const ql_dtype type);

/* A new array with uninitialised contents. dims[0] is always read; extents 1
   to ndims - 1 follow, the rest are 1; an extent 0 gives an empty array. */
QL_API ql_err ql_create_handle(ql_array *arr, const unsigned ndims, const dim_t *const dims,
                               const ql_dtype type);

/* A dense copy of in with a buffer of its own. */
QL_API ql_err ql_copy_array(ql_array *out, const ql_array in);

/* A second handle that shares in's data; nothing is copied. */
QL_API ql_err ql_retain_array(ql_array *out, const ql_array in);

/* Releases a handle of any device. A handle stays its array's address, and
   released handles are caught: the released array's buffer is freed at
   once, but its small record is kept from new arrays until 4096 further
   arrays have been released, so until then every call with the stale
   handle (a second release too) is refused with QL_ERR_WRONG_DEVICE (208),
   and no new array takes its address. After that its address may serve a
   new array, which a stale handle would then reach. The same holds for
   feature lists and indexer sets, each counted by its own kind. An array
   that a feature list lends (ql_get_features_xpos and the others) belongs
   to the list: its release is refused with 208 and a text that says so;
   the list's release releases it (ql_retain_array gives a handle of one's
   own). Like every call, a release must not run while another thread's
   call of the library is under way (quelor.h says why). */
QL_API ql_err ql_release_array(ql_array arr);

/* Copies every element, packed in column-major order, into host memory. */
QL_API ql_err ql_get_data_ptr(void *data, const ql_array arr);

/* Copies bytes (at most elements x element size), the elements packed in
   column-major order, from host memory (qlHost) or device memory (any other
   source) into the array from its first element on; a strided array takes
   each element at its place along its strides. A view is first replaced by a
   dense array of its own. An evaluated array that owns its buffer is written
   in place: every handle that shares the buffer (ql_retain_array, and pending
   expressions over the array) sees the new values; copy it first
   (ql_copy_array) to keep the old ones. */
QL_API ql_err ql_write_array(ql_array arr, const void *data, const size_t bytes, ql_source src);

/* Number of holders of the array's buffer (0 for an array without one). */
QL_API ql_err ql_get_data_ref_count(int *use_count, const ql_array in);

/* Queries; none of them evaluates the array or touches the device. */

/* The four extents of arr (1 beyond its last dimension); a null pointer gives
   QL_ERR_INVALID_ARGUMENT, a null handle QL_ERR_INVALID_ARRAY. */
QL_API ql_err ql_get_dims(dim_t *d0, dim_t *d1, dim_t *d2, dim_t *d3, const ql_array arr);
/* The number of elements of arr, the product of its extents; a null result gives
   QL_ERR_INVALID_ARGUMENT, a null handle QL_ERR_INVALID_ARRAY. */
QL_API ql_err ql_get_elements(dim_t *elems, const ql_array arr);
/* The number of dimensions of arr: the position of its last extent other than 1 (1 for a scalar,
   0 for an empty array); a null result gives QL_ERR_INVALID_ARGUMENT, a null handle
   QL_ERR_INVALID_ARRAY. */
QL_API ql_err ql_get_numdims(unsigned *result, const ql_array arr);
/* The element type of arr; a null result gives QL_ERR_INVALID_ARGUMENT, a null handle
   QL_ERR_INVALID_ARRAY. */
QL_API ql_err ql_get_type(ql_dtype *type, const ql_array arr);
/* Sets result to whether arr has no elements; a null result gives QL_ERR_INVALID_ARGUMENT, a
   null handle QL_ERR_INVALID_ARRAY. */
QL_API ql_err ql_is_empty(bool *result, const ql_array arr);
/* Sets result to whether arr has exactly one element; a null result gives
   QL_ERR_INVALID_ARGUMENT, a null handle QL_ERR_INVALID_ARRAY. */
QL_API ql_err ql_is_scalar(bool *result, const ql_array arr);
/* Sets result to whether arr is 1 x N with N above 1; a null result gives
   QL_ERR_INVALID_ARGUMENT, a null handle QL_ERR_INVALID_ARRAY. */
QL_API ql_err ql_is_row(bool *result, const ql_array arr);
/* Sets result to whether arr is N x 1 with N above 1; a null result gives
   QL_ERR_INVALID_ARGUMENT, a null handle QL_ERR_INVALID_ARRAY. */
QL_API ql_err ql_is_column(bool *result, const ql_array arr);
/* Sets result to whether arr has exactly one extent other than 1; a null result gives
   QL_ERR_INVALID_ARGUMENT, a null handle QL_ERR_INVALID_ARRAY. */
QL_API ql_err ql_is_vector(bool *result, const ql_array arr);
/* Sets result to whether arr is c32 or c64; a null result gives QL_ERR_INVALID_ARGUMENT, a null
   handle QL_ERR_INVALID_ARRAY. */
QL_API ql_err ql_is_complex(bool *result, const ql_array arr);
/* Sets result to whether arr is of a type other than c32 and c64; a null result gives
   QL_ERR_INVALID_ARGUMENT, a null handle QL_ERR_INVALID_ARRAY. */
QL_API ql_err ql_is_real(bool *result, const ql_array arr);
/* Sets result to whether arr is f64 or c64; a null result gives QL_ERR_INVALID_ARGUMENT, a null
   handle QL_ERR_INVALID_ARRAY. */
QL_API ql_err ql_is_double(bool *result, const ql_array arr);
/* Sets result to whether arr is f32 or c32; a null result gives QL_ERR_INVALID_ARGUMENT, a null
   handle QL_ERR_INVALID_ARRAY. */
QL_API ql_err ql_is_single(bool *result, const ql_array arr);
/* Sets result to whether arr is f32 or f64; a null result gives QL_ERR_INVALID_ARGUMENT, a null
   handle QL_ERR_INVALID_ARRAY. */
QL_API ql_err ql_is_realfloating(bool *result, const ql_array arr);
/* Sets result to whether arr is f32, c32, f64 or c64; a null result gives
   QL_ERR_INVALID_ARGUMENT, a null handle QL_ERR_INVALID_ARRAY. */
QL_API ql_err ql_is_floating(bool *result, const ql_array arr);
/* Sets result to whether arr is of one of the eight integer types; a null result gives
   QL_ERR_INVALID_ARGUMENT, a null handle QL_ERR_INVALID_ARRAY. */
QL_API ql_err ql_is_integer(bool *result, const ql_array arr);
/* Sets result to whether arr is b8; a null result gives QL_ERR_INVALID_ARGUMENT, a null handle
   QL_ERR_INVALID_ARRAY. */
QL_API ql_err ql_is_bool(bool *result, const ql_array arr);

/* A new array over a strided layout: element (i0, i1, i2, i3) is data element
   offset + i0 * strides[0] + ... + i3 * strides[3]; strides[0] must be 1.
   Host data (qlHost) is copied, offset + 1 + sum((dims[i] - 1) * strides[i])
   elements from data on; device data (qlDevice) is taken over by the array. */
QL_API ql_err ql_create_strided_array(ql_array *arr, const void *data, const dim_t offset,
                                      const unsigned ndims, const dim_t *const dims,
                                      const dim_t *const strides, const ql_dtype ty,
                                      const ql_source location);

/* The element offset of arr in its buffer (0 but for views); a null offset gives
   QL_ERR_INVALID_ARGUMENT, a null handle QL_ERR_INVALID_ARRAY, an array of another device
   QL_ERR_WRONG_DEVICE. */
QL_API ql_err ql_get_offset(dim_t *offset, const ql_array arr);
/* The four element strides of arr in its buffer; a null pointer gives QL_ERR_INVALID_ARGUMENT, a
   null handle QL_ERR_INVALID_ARRAY, an array of another device QL_ERR_WRONG_DEVICE. */
QL_API ql_err ql_get_strides(dim_t *s0, dim_t *s1, dim_t *s2, dim_t *s3, const ql_array arr);
/* Sets result to whether arr's elements lie packed in column-major order in its buffer (a view
   of whole leading columns is linear); a null result gives QL_ERR_INVALID_ARGUMENT, a null
   handle QL_ERR_INVALID_ARRAY, an array of another device QL_ERR_WRONG_DEVICE. */
QL_API ql_err ql_is_linear(bool *result, const ql_array arr);
/* Sets result to whether arr owns its buffer rather than viewing another array's; a null result
   gives QL_ERR_INVALID_ARGUMENT, a null handle QL_ERR_INVALID_ARRAY, an array of another device
   QL_ERR_WRONG_DEVICE. */
QL_API ql_err ql_is_owner(bool *result, const ql_array arr);

/* The start of the array's device buffer (its offset not added), after
   evaluating the array; the library keeps owning it. */
QL_API ql_err ql_get_raw_ptr(void **ptr, const ql_array arr);

/* The sample operation: a new array of in's shape and type holding a copy of
   in's elements. Accepts f32, c32, f64, c64, b8, s32, u32 and u8 arrays of at
   most three dimensions. */
QL_API ql_err ql_example_function(ql_array *out, const ql_array in, const ql_someenum_t param);

#ifdef __cplusplus
}
#endif

#endif
