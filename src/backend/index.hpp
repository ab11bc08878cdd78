// General indexing and assignment of arrays, both backends: per dimension a
// sequence or an index array; and the lookup of slices along one dimension.
#pragma once

#include <Array.hpp>
#include <types.hpp>

#include <ql/index.h>

#include <vector>

namespace QL_BACKEND {

// The index arrays of an indexer set, converted to 32-bit unsigned values;
// entry d is read only where record d is not a sequence.
using IndexArrays = std::vector<Array<uint>>;

// A new dense array: element g of the output is the element of in at, per
// dimension d, position offs + g * step of record d's sequence or the g-th
// value of index array d (folded into in's extent). The caller has checked
// the sequences against in.
template <typename T>
Array<T> index(const Array<T> &in, const ql_index_t idxrs[4], const IndexArrays &idx);

// Writes rhs into out at the positions chosen the same way against out's
// extents; rhs has, per dimension, as many elements as are chosen. out is
// written through its own offset and strides.
template <typename T>
void assign(Array<T> &out, const ql_index_t idxrs[4], const IndexArrays &idx, const Array<T> &rhs);

// A new array of in's extents but dim (0 to 3), which has one element per
// index value; slice j along dim is in's slice at index value j (converted
// to a 32-bit integer toward zero, folded into the extent).
template <typename in_t, typename idx_t>
Array<in_t> lookup(const Array<in_t> &in, const Array<idx_t> &indices, const unsigned dim);

}  // namespace QL_BACKEND
