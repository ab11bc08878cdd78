// The binary node creators of every two-operand row of the operation table.
#include "jit/creator_steps.hpp"
#include "jit/op_names.hpp"
#include <tables/op_instances.hpp>

namespace opencl {

template <typename To, typename Ti, ql_op_t op>
Array<To> binaryOp(const Array<Ti> &lhs, const Array<Ti> &rhs, const ql::dim4 &odims) {
    static_assert(std::is_same_v<To, typename BinaryResult<op, Ti>::type>,
                  "wrong result type for this binary operation");
    NodePtr left = lhs.expressionNode();
    NodePtr right = rhs.expressionNode();
    return binaryNodeArray<To>(odims, opName<op, Ti>(), op, std::move(left), std::move(right));
}

QL_BINARY_OP_INSTANCES

}  // namespace opencl
