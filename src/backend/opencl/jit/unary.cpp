// The unary node creators of every one-operand row of the operation table.
#include "jit/creator_steps.hpp"
#include "jit/op_names.hpp"
#include <tables/op_instances.hpp>

namespace opencl {

template <typename To, typename Ti, ql_op_t op>
Array<To> unaryOp(const Array<Ti> &in) {
    static_assert(std::is_same_v<To, typename UnaryResult<op, Ti>::type>,
                  "wrong result type for this unary operation");
    return unaryNodeArray<To>(in.dims(), opName<op, Ti>(), op, in.expressionNode());
}

QL_UNARY_OP_INSTANCES

}  // namespace opencl
