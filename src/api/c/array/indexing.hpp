// What the indexing and assignment entry points share: the index types they
// accept, the checks of indexer sets, array views that reshape without a
// copy, the sizing of a right-hand side to a region and a handle that an
// entry point releases when it fails.
#pragma once

#include "cast_array.hpp"
#include "dispatch.hpp"
#include "handle.hpp"
#include <array/index.hpp>
#include "reshape.hpp"

#include <array/index_types.hpp>
#include <core/indexer.hpp>

#include <ql/array.h>
#include <ql/index.h>

#include <type_traits>
#include <vector>

// The element types of index arrays: every real type but b8.
using IndexTypes = QL_TYPE_LIST(QL_INDEX_ARRAY_TYPES);

template <typename A>
struct ElementOf;
template <typename T>
struct ElementOf<detail::Array<T>> {
    using type = T;
};
template <typename A>
using ElementType = typename ElementOf<std::decay_t<A>>::type;

// Checks an indexer set of ndims records (argument 2, from 1 to 4) at
// indexs (argument 3, not null) and tells whether every record is a sequence.
bool onlySequences(const dim_t ndims, const ql_index_t *indexs);

// A dimension argument from 0 to 3 (ArgumentError for argIndex).
void checkDimension(dim_t dim, int argIndex);

// Refuses index arrays of the types that name no positions (c32, c64, b8),
// each with its own condition text, for argIndex; looks the array up with
// the device check.
void checkIndexArrayType(const ql_array idx, int argIndex);

// The elements of in as one column, in storage order.
template <typename T>
detail::Array<T> flatArray(const detail::Array<T> &in) {
    return reshapeArray<T>(in, ql::dim4(in.elements(), 1, 1, 1));
}

// Whether a region of dims is vector-shaped: every extent below its last
// extent other than 1 is 1 (an empty or single-element region counts).
bool isVectorShape(const ql::dim4 &dims);

// rhs sized to a region of dims, without a copy. A region of vector shape
// takes a single element repeated over it (a view with zero strides) or a
// vector of the same element count in any orientation (a view along the
// region's vector dimension); any other rhs must have the region's four
// extents. Anything else: QlError 203 "Size mismatch between input and
// output".
template <typename T>
detail::Array<T> sizedToRegion(const detail::Array<T> &rhs, const ql::dim4 &dims) {
    const bool rhsIsVector = rhs.isVector() || rhs.isScalar();
    if (isVectorShape(dims) && rhsIsVector) {
        if (rhs.elements() != dims.elements() && rhs.elements() != 1)
            QL_ERROR("Size mismatch between input and output", QL_ERR_INVALID_SIZE);
        rhs.eval();
        if (dims.elements() == 0)
            return detail::Array<T>(rhs, dims, 0, common::defaultStrides(dims));
        ql::dim4 strides(0, 0, 0, 0);
        if (rhs.elements() != 1) {
            int from = 0, to = 0;
            while (rhs.dims()[from] == 1) from++;
            while (dims[to] == 1) to++;
            strides = common::defaultStrides(dims);
            strides[to] = rhs.strides()[from];
        }
        return detail::Array<T>(rhs, dims, rhs.getOffset(), strides);
    }
    for (int d = 0; d < 4; d++)
        if (dims[d] != rhs.dims()[d])
            QL_ERROR("Size mismatch between input and output", QL_ERR_INVALID_SIZE);
    return rhs;
}

// The array an assignment writes: lhs itself when out holds it (in place),
// else a new handle that shares lhs's buffer when nothing else refers to it,
// else a dense copy. owned tells whether the call made it.
struct AssignTarget {
    ql_array res;
    bool owned;
};
AssignTarget assignTarget(const ql_array *out, const ql_array lhs);

// The backend's index arrays of an indexer set: entry d is index array d
// converted to 32-bit unsigned values where record d is not a sequence.
detail::IndexArrays indexArrays(const ql_index_t indexers[4]);

// The four records the backend reads: the caller's first n (a sequence record
// whole, an index-array record with its handle), spans after them.
std::vector<ql_index_t> backendIndexers(const ql_index_t *indexs, dim_t n);
