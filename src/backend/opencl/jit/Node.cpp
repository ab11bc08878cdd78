// The walks of the inner nodes, and the parts of the leaf walks that buffer
// and scalar leaves share.
#include "jit/Node.hpp"


#include <iomanip>
#include <utility>

namespace opencl {
namespace JIT {

Node::Node(const char *typeName, const char *typeLetter)
    : typeName_(typeName), typeLetter_(typeLetter), id_(-1) {
    resetMarks();
}

void Node::resetMarks() {
    visited_ = false;
    statementWritten_ = false;
    paramsWritten_ = false;
    indexWritten_ = false;
    argsPushed_ = false;
    nameWritten_ = false;
}


int Node::numberLeaf(int next) {
    if (visited_) return next;
    id_ = next;
    visited_ = true;
    return next + 1;
}

void Node::appendLeafTag(std::ostream &text) {
    if (nameWritten_) return;
    text << "_" << typeLetter_;
    writeTagNumber(text, id_);
    nameWritten_ = true;
}

void writeTagNumber(std::ostream &text, int value) {
    text << std::setw(3) << std::setfill('0') << value;
}

// ---------------------------------------------------------------- inner

OpNode::OpNode(const char *typeName, const char *typeLetter, const char *opName,
               std::vector<Node_ptr> operands, int op)
    : Node(typeName, typeLetter), opName_(opName), operands_(std::move(operands)), op_(op) {}

void OpNode::appendOpTag(std::ostream &text) {
    writeTagNumber(text, op_);
    for (const Node_ptr &operand : operands_) writeTagNumber(text, operand->id());
    writeTagNumber(text, id_);
}

void OpNode::declareParams(std::ostream &text) {
    if (paramsWritten_) return;
    for (const Node_ptr &operand : operands_)
        if (!operand->paramsWritten()) operand->declareParams(text);
    paramsWritten_ = true;
}

void OpNode::emitIndexCode(std::ostream &text, bool linear) {
    if (indexWritten_) return;
    for (const Node_ptr &operand : operands_)
        if (!operand->indexWritten()) operand->emitIndexCode(text, linear);
    indexWritten_ = true;
}

// <type> valN = <op>(valA, valB);
void OpNode::emitCalls(std::ostream &text) {
    if (statementWritten_) return;
    for (const Node_ptr &operand : operands_)
        if (!operand->statementWritten()) operand->emitCalls(text);
    text << typeName_ << " val" << id_ << " = " << opName_ << "(";
    for (size_t i = 0; i < operands_.size(); ++i)
        text << (i == 0 ? "val" : ", val") << operands_[i]->id();
    text << ");"
         << "\n";
    statementWritten_ = true;
}

int OpNode::pushArgs(cl::Kernel &kernel, int index) {
    if (argsPushed_) return index;
    argsPushed_ = true;
    for (const Node_ptr &operand : operands_) index = operand->pushArgs(kernel, index);
    return index;
}

int OpNode::assignIds(int next) {
    if (visited_) return next;
    for (const Node_ptr &operand : operands_) next = operand->assignIds(next);
    visited_ = true;
    id_ = next;
    return next + 1;
}

// ---------------------------------------------------------------- unary

UnaryNode::UnaryNode(const char *typeName, const char *typeLetter, const char *opName,
                     Node_ptr child, int op)
    : OpNode(typeName, typeLetter, opName, {std::move(child)}, op) {}

// A node whose term is written has its subtree's terms written too, so the
// mark is tested before the children are: each node is visited once. A unary
// term carries its result type's letter.
void UnaryNode::appendNameTag(std::ostream &text) {
    if (nameWritten_) return;
    operands_[0]->appendNameTag(text);
    text << "_" << typeLetter_;
    appendOpTag(text);
    nameWritten_ = true;
}

// ---------------------------------------------------------------- binary

BinaryNode::BinaryNode(const char *typeName, const char *typeLetter, const char *opName,
                       Node_ptr lhs, Node_ptr rhs, int op)
    : OpNode(typeName, typeLetter, opName, {std::move(lhs), std::move(rhs)}, op) {}

void BinaryNode::appendNameTag(std::ostream &text) {
    if (nameWritten_) return;
    operands_[0]->appendNameTag(text);
    operands_[1]->appendNameTag(text);
    text << "_";
    appendOpTag(text);
    nameWritten_ = true;
}

}  // namespace JIT
}  // namespace opencl
