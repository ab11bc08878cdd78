// The steps every node creator shares: one node with the result type's name
// and upper-case letter over the operands' expression nodes, handed to
// arrayFromNode. Included by the units that instantiate the creators.
#pragma once

#include "jit/Node.hpp"
#include "jit/creators.hpp"

#include <memory>
#include <utility>

namespace opencl {

template <typename To>
Array<To> unaryNodeArray(const ql::dim4 &dims, const char *opName, int op, NodePtr child) {
    NodePtr node = std::make_shared<JIT::UnaryNode>(typeName<To>(), typeLetter<To>(true), opName,
                                                    std::move(child), op);
    return arrayFromNode<To>(dims, std::move(node));
}

template <typename To>
Array<To> binaryNodeArray(const ql::dim4 &dims, const char *opName, int op, NodePtr lhs,
                          NodePtr rhs) {
    NodePtr node = std::make_shared<JIT::BinaryNode>(typeName<To>(), typeLetter<To>(true), opName,
                                                     std::move(lhs), std::move(rhs), op);
    return arrayFromNode<To>(dims, std::move(node));
}

}  // namespace opencl
