/* Sorting and set entry points of the function interface.

   The sorts order every line of an array along one dimension (0 to 3; a
   larger one gives 301) on its own, ascending or descending, and return new
   arrays of the input's shape;
   equal keys keep their input order. Floating-point keys are sorted in a
   total order: NaN after every number ascending, before every number
   descending. The set operations treat vectors (exactly three extents equal
   to 1, or an empty (0, 1, 1, 1) array) as sets and return a new ascending
   column.

   Every function writes its new handles only on success; the caller owns
   them and releases them with ql_release_array. Inputs are never changed. */
#ifndef QL_SORT_H
#define QL_SORT_H

#include <ql/defines.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The values of in sorted along dim. Complex input: 204. */
QL_API ql_err ql_sort(ql_array *out, const ql_array in, const unsigned dim, const bool isAscending);

/* The sorted values and, as u32, the position each one had along dim. */
QL_API ql_err ql_sort_index(ql_array *out, ql_array *indices, const ql_array in, const unsigned dim,
                            const bool isAscending);

/* keys sorted along dim, and values (any type, the keys' shape) reordered
   with them. Complex keys: 205. */
QL_API ql_err ql_sort_by_key(ql_array *out_keys, ql_array *out_values, const ql_array keys,
                             const ql_array values, const unsigned dim, const bool isAscending);

/* The distinct values of a vector; is_sorted trusts that it is ascending and
   only collapses runs of equal neighbours. */
QL_API ql_err ql_set_unique(ql_array *out, const ql_array in, const bool is_sorted);

/* The distinct values found in either of two vectors of one type; is_unique
   trusts that both are ascending sets already. */
QL_API ql_err ql_set_union(ql_array *out, const ql_array first, const ql_array second,
                           const bool is_unique);

/* The distinct values found in both of two vectors of one type. */
QL_API ql_err ql_set_intersect(ql_array *out, const ql_array first, const ql_array second,
                               const bool is_unique);

#ifdef __cplusplus
}
#endif

#endif
