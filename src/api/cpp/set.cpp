// Set operations: one function-interface call each; the lower-case names
// forward to the camel-case ones.
#include <quelor.h>

#include "error.hpp"

namespace ql {

// is_sorted is passed on as the caller's statement about in; the order is not checked here.
array setUnique(const array &in, const bool is_sorted) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_set_unique(&out, in.get(), is_sorted));
    return array(out);
}

// The single is_unique flag speaks for both inputs, so it should be true only if neither holds
// duplicates. Nothing here tests that.
array setUnion(const array &first, const array &second, const bool is_unique) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_set_union(&out, first.get(), second.get(), is_unique));
    return array(out);
}

// is_unique covers both inputs, as in setUnion.
array setIntersect(const array &first, const array &second, const bool is_unique) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_set_intersect(&out, first.get(), second.get(), is_unique));
    return array(out);
}

array setunique(const array &in, const bool is_sorted) { return setUnique(in, is_sorted); }

array setunion(const array &first, const array &second, const bool is_unique) {
    return setUnion(first, second, is_unique);
}

// The flag keeps its meaning through the forward, so the same condition on both inputs applies.
array setintersect(const array &first, const array &second, const bool is_unique) {
    return setIntersect(first, second, is_unique);
}

}  // namespace ql
