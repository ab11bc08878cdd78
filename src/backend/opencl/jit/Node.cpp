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
    linearChecked_ = false;
}

bool Node::anyMark() const {
    return visited_ || statementWritten_ || paramsWritten_ || indexWritten_ || argsPushed_ ||
           nameWritten_ || linearChecked_;
}

bool Node::checkLinearOnce() const {
    if (linearChecked_) return false;
    linearChecked_ = true;
    return true;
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

bool Node::measureOnce() {
    if (visited_) return false;
    visited_ = true;
    return true;
}

void writeTagNumber(std::ostream &text, int value) {
    text << std::setw(3) << std::setfill('0') << value;
}

// ---------------------------------------------------------------- unary

UnaryNode::UnaryNode(const char *typeName, const char *typeLetter, const char *opName,
                     Node_ptr child, int op)
    : Node(typeName, typeLetter), opName_(opName), child_(std::move(child)), op_(op) {}

// A node whose term is written has its subtree's terms written too, so the
// mark is tested before the children are: each node is visited once.
void UnaryNode::appendNameTag(std::ostream &text) {
    if (nameWritten_) return;
    child_->appendNameTag(text);
    text << "_" << typeLetter_;
    writeTagNumber(text, op_);
    writeTagNumber(text, child_->id());
    writeTagNumber(text, id_);
    nameWritten_ = true;
}

void UnaryNode::declareParams(std::ostream &text) {
    if (paramsWritten_) return;
    if (!child_->paramsWritten()) child_->declareParams(text);
    paramsWritten_ = true;
}

void UnaryNode::emitIndexCode(std::ostream &text, bool linear) {
    if (indexWritten_) return;
    if (!child_->indexWritten()) child_->emitIndexCode(text, linear);
    indexWritten_ = true;
}

void UnaryNode::emitCalls(std::ostream &text) {
    if (statementWritten_) return;
    if (!child_->statementWritten()) child_->emitCalls(text);
    text << typeName_ << " val" << id_ << " = " << opName_ << "(val" << child_->id() << ");"
         << "\n";
    statementWritten_ = true;
}

int UnaryNode::pushArgs(cl::Kernel &kernel, int index) {
    if (argsPushed_) return index;
    argsPushed_ = true;
    return child_->pushArgs(kernel, index);
}

int UnaryNode::assignIds(int next) {
    if (visited_) return next;
    const int e = child_->assignIds(next);
    visited_ = true;
    id_ = e;
    return e + 1;
}

void UnaryNode::measureTree(unsigned &nodes, unsigned &buffers, unsigned &bytes) {
    if (visited_) return;
    child_->measureTree(nodes, buffers, bytes);
    visited_ = true;
    nodes += 1;
}

// Every walk marks a node before or after its whole subtree, never leaving a
// clean node over a marked child, so a clean node ends the clearing: each
// node is cleared once however many paths reach it.
void UnaryNode::clearMarks() {
    if (!anyMark()) return;
    resetMarks();
    child_->clearMarks();
}

bool UnaryNode::linearAccess(const dim_t dims[4]) const {
    if (!checkLinearOnce()) return true;
    return child_->linearAccess(dims);
}

// ---------------------------------------------------------------- binary

BinaryNode::BinaryNode(const char *typeName, const char *typeLetter, const char *opName,
                       Node_ptr lhs, Node_ptr rhs, int op)
    : Node(typeName, typeLetter),
      opName_(opName),
      lhs_(std::move(lhs)),
      rhs_(std::move(rhs)),
      op_(op) {}

void BinaryNode::appendNameTag(std::ostream &text) {
    if (nameWritten_) return;
    lhs_->appendNameTag(text);
    rhs_->appendNameTag(text);
    text << "_";
    writeTagNumber(text, op_);
    writeTagNumber(text, lhs_->id());
    writeTagNumber(text, rhs_->id());
    writeTagNumber(text, id_);
    nameWritten_ = true;
}

void BinaryNode::declareParams(std::ostream &text) {
    if (paramsWritten_) return;
    if (!lhs_->paramsWritten()) lhs_->declareParams(text);
    if (!rhs_->paramsWritten()) rhs_->declareParams(text);
    paramsWritten_ = true;
}

void BinaryNode::emitIndexCode(std::ostream &text, bool linear) {
    if (indexWritten_) return;
    if (!lhs_->indexWritten()) lhs_->emitIndexCode(text, linear);
    if (!rhs_->indexWritten()) rhs_->emitIndexCode(text, linear);
    indexWritten_ = true;
}

void BinaryNode::emitCalls(std::ostream &text) {
    if (statementWritten_) return;
    if (!lhs_->statementWritten()) lhs_->emitCalls(text);
    if (!rhs_->statementWritten()) rhs_->emitCalls(text);
    text << typeName_ << " val" << id_ << " = " << opName_ << "(val" << lhs_->id() << ", val"
         << rhs_->id() << ");"
         << "\n";
    statementWritten_ = true;
}

int BinaryNode::pushArgs(cl::Kernel &kernel, int index) {
    if (argsPushed_) return index;
    argsPushed_ = true;
    const int d = lhs_->pushArgs(kernel, index);
    return rhs_->pushArgs(kernel, d);
}

int BinaryNode::assignIds(int next) {
    if (visited_) return next;
    const int d = lhs_->assignIds(next);
    const int e = rhs_->assignIds(d);
    visited_ = true;
    id_ = e;
    return e + 1;
}

void BinaryNode::measureTree(unsigned &nodes, unsigned &buffers, unsigned &bytes) {
    if (visited_) return;
    lhs_->measureTree(nodes, buffers, bytes);
    rhs_->measureTree(nodes, buffers, bytes);
    visited_ = true;
    nodes += 1;
}

void BinaryNode::clearMarks() {
    if (!anyMark()) return;
    resetMarks();
    lhs_->clearMarks();
    rhs_->clearMarks();
}

bool BinaryNode::linearAccess(const dim_t dims[4]) const {
    if (!checkLinearOnce()) return true;
    return lhs_->linearAccess(dims) && rhs_->linearAccess(dims);
}

}  // namespace JIT
}  // namespace opencl
