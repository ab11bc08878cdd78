/* Constant arrays of the function interface. Each result is lazy: a single
   scalar leaf that an element-wise expression folds into its fused kernel.
   ndims (at least 1) extents, each at least 1, the rest 1. */
#ifndef QL_DATA_H
#define QL_DATA_H

#include <ql/defines.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every element the value, converted to the type (all twelve): rounded for
   f32, truncated toward zero for the integer types and b8, saturating at the
   type's limits (NaN gives 0); complex types get it as their real part. */
QL_API ql_err ql_constant(ql_array *arr, const double val, const unsigned ndims,
                          const dim_t *const dims, const ql_dtype type);

/* Complex constants (c32 or c64); c32 rounds each part. */
QL_API ql_err ql_constant_complex(ql_array *arr, const double real, const double imag,
                                  const unsigned ndims, const dim_t *const dims,
                                  const ql_dtype type);

/* s64 and u64 constants holding the value exactly. */
QL_API ql_err ql_constant_long(ql_array *arr, const long long val, const unsigned ndims,
                               const dim_t *const dims);
QL_API ql_err ql_constant_ulong(ql_array *arr, const unsigned long long val,
                                const unsigned ndims, const dim_t *const dims);

#ifdef __cplusplus
}
#endif

#endif
