// ql::index, what indexing takes along one dimension: a sequence or an array
// of positions; and the free functions that index with it.
#pragma once

#include <ql/array.hpp>
#include <ql/defines.h>
#include <ql/index.h>
#include <ql/seq.hpp>

namespace ql {

class QL_API index {
    ql_index_t impl;

  public:
    // The whole dimension.
    index();
    // The single position i (negative counts from the end).
    index(const int i);
    // The sequence; a gfor sequence marks the batch dimension.
    index(const seq &s);
    index(const ql_seq &s);
    // The positions an array holds; a b8 array selects where it is true.
    index(const array &positions);
    index(const index &other);
    ~index();
    index &operator=(const index &other);

    const ql_index_t &get() const { return impl; }
    bool isspan() const;
};

// Writes src into the part of dst that the indices select, in place.
QL_API void copy(array &dst, const array &src, const index &idx0, const index &idx1,
                 const index &idx2 = span, const index &idx3 = span);

// in's slices along dim (a negative dim: the first of extent above 1) at the
// positions idx holds.
QL_API array lookup(const array &in, const array &idx, const int dim = -1);

}  // namespace ql
