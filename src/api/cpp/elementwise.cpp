// The element-wise free functions: one function-interface call each; the
// scalar forms make a constant of the array operand's extents and type and
// call the two-array form.
#include <quelor.h>

#include "error.hpp"

namespace ql {

#define QL_DEFINE_UNARY_FUNCTION(NAME, ENTRY)   \
    array NAME(const array &in) {               \
        ql_array out = nullptr;                 \
        QL_THROW_ON_ERR(ENTRY(&out, in.get())); \
        return array(out);                      \
    }
QL_FOR_UNARY_FUNCTIONS(QL_DEFINE_UNARY_FUNCTION)
#undef QL_DEFINE_UNARY_FUNCTION

#define QL_DEFINE_BINARY_FUNCTION(NAME, ENTRY)                         \
    array NAME(const array &lhs, const array &rhs) {                   \
        ql_array out = nullptr;                                        \
        QL_THROW_ON_ERR(ENTRY(&out, lhs.get(), rhs.get(), gforGet())); \
        return array(out);                                             \
    }                                                                  \
    array NAME(const array &lhs, const double rhs) {                   \
        return NAME(lhs, constant(rhs, lhs.dims(), lhs.type()));       \
    }                                                                  \
    array NAME(const double lhs, const array &rhs) {                   \
        return NAME(constant(lhs, rhs.dims(), rhs.type()), rhs);       \
    }
QL_FOR_BINARY_FUNCTIONS(QL_DEFINE_BINARY_FUNCTION)
#undef QL_DEFINE_BINARY_FUNCTION

}  // namespace ql
