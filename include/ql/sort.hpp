// Sorting and set operations of the class interface.
#pragma once

#include <ql/array.hpp>
#include <ql/defines.h>

namespace ql {

// The array with every line along dim sorted, ascending or descending; equal
// values keep their order. Complex arrays are refused.
QL_API array sort(const array &in, const unsigned dim = 0, const bool isAscending = true);

// The sorted values and, as u32, the position each had along dim. Both outputs
// change only when the call succeeds.
QL_API void sort(array &out, array &indices, const array &in, const unsigned dim = 0,
                 const bool isAscending = true);

// The keys sorted along dim and the values (of the keys' extents) reordered
// with them. Both outputs change only when the call succeeds.
QL_API void sort(array &out_keys, array &out_values, const array &keys, const array &values,
                 const unsigned dim = 0, const bool isAscending = true);

// The distinct values of a vector as an ascending column; is_sorted trusts
// that the input is ascending, so only runs of equal neighbours collapse.
QL_API array setUnique(const array &in, const bool is_sorted = false);

// The distinct values in either (both) of two vectors of one element type, as
// an ascending column; is_unique trusts that both are ascending sets already.
QL_API array setUnion(const array &first, const array &second, const bool is_unique = false);
QL_API array setIntersect(const array &first, const array &second, const bool is_unique = false);

QL_API array setunique(const array &in, const bool is_sorted = false);
QL_API array setunion(const array &first, const array &second, const bool is_unique = false);
QL_API array setintersect(const array &first, const array &second, const bool is_unique = false);

}  // namespace ql
