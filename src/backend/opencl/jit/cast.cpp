// The conversion creators for every ordered pair of element types, and the
// constant leaf array. A conversion is one node, fused into the kernel that
// later evaluates the tree.
#include "jit/ScalarNode.hpp"
#include "jit/creator_steps.hpp"
#include "jit/op_names.hpp"
#include <tables/instances.hpp>

#include <core/err_common.hpp>

namespace opencl {

template <typename To, typename Ti>
Array<To> castTo(const Array<Ti> &in) {
    if constexpr (std::is_same_v<To, Ti>) {
        return in;
    } else {
        constexpr bool complexSource = TypeTraits<Ti>::dtype == c32 || TypeTraits<Ti>::dtype == c64;
        constexpr bool realTarget = TypeTraits<To>::dtype != c32 && TypeTraits<To>::dtype != c64;
        // No conversion of a two-component value to a scalar exists in the
        // operation library; refuse it here rather than fail the kernel build
        // when the array is evaluated.
        if constexpr (complexSource && realTarget) {
            QL_TYPE_ERROR(1, TypeTraits<Ti>::dtype);
        } else {
            return unaryNodeArray<To>(in.dims(), castName<To, Ti>(), ql_cast_t,
                                      in.expressionNode());
        }
    }
}

template <typename T>
Array<T> scalarNodeArray(const ql::dim4 &dims, const T &value) {
    NodePtr node = std::make_shared<JIT::ScalarNode<T>>(value);
    return arrayFromNode<T>(dims, std::move(node));
}

QL_INSTANCES_PAIRS(castTo, QL_CODES(QL_TYPE_TABLE), QL_CODES(QL_TYPE_TABLE))
QL_INSTANCES(scalarNodeArray, QL_TYPE_TABLE)

}  // namespace opencl
