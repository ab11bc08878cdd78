// The inner nodes' pieces of a fused kernel, and the leaf term that buffer
// and scalar leaves share, in OpenCL C.
#include "jit/Node.hpp"

#include <charconv>
#include <cstddef>
#include <utility>

namespace opencl {
namespace JIT {

void Node::appendLeafTag(std::string &text) {
    text += '_';
    text += typeLetter();
    writeTagNumber(text, id());
}

// At least three digits, zeros in front. Written by hand, in one append:
// every evaluation writes a tag number per node.
void writeTagNumber(std::string &text, int value) {
    char padded[3 + 16] = {'0', '0', '0'};
    char *const digits = padded + 3;
    const std::to_chars_result made = std::to_chars(digits, padded + sizeof padded, value);
    const char *const begin = made.ptr - digits < 3 ? made.ptr - 3 : digits;
    text.append(begin, static_cast<size_t>(made.ptr - begin));
}

// ---------------------------------------------------------------- inner

OpNode::OpNode(const char *typeName, const char *typeLetter, const char *opName,
               std::vector<Node_ptr> operands, int op)
    : common::jit::InnerNode<Node, Node_ptr>(typeName, typeLetter, opName, std::move(operands),
                                             op) {}

// Each number after the first behind an "n": numbers are at least three
// digits wide, not exactly three, so written side by side "123" "1231" would
// read as "1231" "231", and two trees would share one kernel.
void OpNode::appendOpTag(std::string &text) {
    writeTagNumber(text, op_);
    for (const Node_ptr &operand : operands_) {
        text += 'n';
        writeTagNumber(text, operand->id());
    }
    text += 'n';
    writeTagNumber(text, id());
}

// <type> valN = <op>(valA, valB);
void OpNode::writeStatement(std::ostream &text) {
    text << typeName() << " val" << id() << " = " << opName_ << "(";
    for (size_t i = 0; i < operands_.size(); ++i)
        text << (i == 0 ? "val" : ", val") << operands_[i]->id();
    text << ");"
         << "\n";
}

// ---------------------------------------------------------------- unary

UnaryNode::UnaryNode(const char *typeName, const char *typeLetter, const char *opName,
                     Node_ptr child, int op)
    : OpNode(typeName, typeLetter, opName, {std::move(child)}, op) {}

// A unary term carries its result type's letter.
void UnaryNode::writeTag(std::string &text) {
    text += '_';
    text += typeLetter();
    appendOpTag(text);
}

// ---------------------------------------------------------------- binary

BinaryNode::BinaryNode(const char *typeName, const char *typeLetter, const char *opName,
                       Node_ptr lhs, Node_ptr rhs, int op)
    : OpNode(typeName, typeLetter, opName, {std::move(lhs), std::move(rhs)}, op) {}

void BinaryNode::writeTag(std::string &text) {
    text += '_';
    appendOpTag(text);
}

}  // namespace JIT
}  // namespace opencl
