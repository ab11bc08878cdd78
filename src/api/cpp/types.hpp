// Per-type facts of the class interface, from the one list of host types.
#pragma once

#include <ql/cpp_types.hpp>
#include <ql/defines.h>

#include <cstddef>

namespace ql {

// The element type that stands for a host scalar type.
template <typename S>
struct ScalarTag;
#define QL_SCALAR_TAG(S, TY, ...)             \
    template <>                               \
    struct ScalarTag<S> {                     \
        static constexpr ql_dtype value = TY; \
    };
QL_FOR_SCALAR_TYPES(QL_SCALAR_TAG, )
#undef QL_SCALAR_TAG

// Bytes of one element; 4 for a value outside the twelve types.
size_t elementSize(ql_dtype type);

// The element type of the constant a scalar of type `scalar` becomes next to
// an array of type `operand` in the binary operators.
ql_dtype scalarOperandType(ql_dtype scalar, ql_dtype operand);

}  // namespace ql
