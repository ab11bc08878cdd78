// The bodies of the element-wise node creators, included only by the units
// that instantiate them (arith.cpp, unary.cpp).
#pragma once

#include <arith.hpp>
#include <jit/Node.hpp>
#include <jit/types.hpp>
#include <op_names.hpp>
#include <unary.hpp>

namespace cuda {

// Computes no element values: it joins the operands' expression nodes under a new node and wraps
// that in an array. The extents come from the caller as odims; lhs and rhs are not compared with
// them here.
template <typename To, typename Ti, ql_op_t op>
Array<To> binaryOp(const Array<Ti> &lhs, const Array<Ti> &rhs, const ql::dim4 &odims) {
    // The operation and operand type fix the result type, so a mismatched To stops the build
    // instead of giving a node whose declared type disagrees with its callee.
    static_assert(std::is_same<To, typename BinaryResult<op, Ti>::type>::value,
                  "wrong result type for this binary operation");
    const std::string &name = binaryOpName<To, Ti, op>();
    JIT::NodeHandle lhsNode = lhs.expressionNode();
    JIT::NodeHandle rhsNode = rhs.expressionNode();
    JIT::NodeHandle node(
        new JIT::BinaryNode(irTypeName<To>(), typeLetter<To>(true), name, lhsNode, rhsNode, op));
    return arrayFromNode<To>(odims, node);
}

// Works as binaryOp does with a single operand, but takes the extents from in, as the operation
// maps element to element.
template <typename To, typename Ti, ql_op_t op>
Array<To> unaryOp(const Array<Ti> &in) {
    static_assert(std::is_same<To, typename UnaryResult<op, Ti>::type>::value,
                  "wrong result type for this unary operation");
    const std::string &name = unaryOpName<Ti, op>();
    JIT::NodeHandle childNode = in.expressionNode();
    JIT::NodeHandle node(
        new JIT::UnaryNode(irTypeName<To>(), typeLetter<To>(true), name, childNode, op));
    return arrayFromNode<To>(in.dims(), node);
}

}  // namespace cuda
