// General indexing and assignment of arrays, both backends: per dimension a
// sequence or an index array; and the lookup of slices along one dimension.
// The operations are written once (entries/array/index.cpp, entries/array/lookup.cpp);
// each backend defines the three launchers (cuda/kernel/array/index.cu and
// lookup_*.cu, opencl/kernel/array/index.cpp and lookup.cpp). Instances: the
// twelve element types, and for lookup each of them with every type of
// QL_INDEX_ARRAY_TYPES.
#pragma once

#include <contract.hpp>
#include <core/indexer.hpp>

#include <ql/index.h>

#include <array>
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

namespace kernel {

// The records of the index arrays of the four dimensions, each one dense run
// of 32-bit values; read only where the walk's dimension is not a sequence.
using IndexParams = std::array<InParam<uint>, 4>;

// out(g) = in(positions of g) over every element of out, the positions
// taken per dimension from walk's sequence or from the index values (folded
// into in's extent); in tiles of 32 x 8, dimensions 2 and 3 folded into the
// grid. An empty output launches nothing.
template <typename T>
void index(OutParam<T> out, InParam<T> in, const common::IndexWalk &walk, const IndexParams &idx);

// out(positions of g) = in(g) over every element of in, the positions folded
// into out's extents; out is addressed through its own offset and strides.
template <typename T>
void assign(OutParam<T> out, InParam<T> in, const common::IndexWalk &walk, const IndexParams &idx);

// out = in gathered along dim (0 to 3) by the values of indices (one dense
// run); ndims is in's number of dimensions.
template <typename in_t, typename idx_t>
void lookup(OutParam<in_t> out, InParam<in_t> in, InParam<idx_t> indices, const unsigned dim,
            const int ndims);

}  // namespace kernel

}  // namespace QL_BACKEND
