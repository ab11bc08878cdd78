// The inner nodes of the JIT expression trees and the text pieces that every
// leaf type shares.
#include <jit/Node.hpp>

#include <iomanip>

namespace cuda {
namespace JIT {

namespace {

// Node numbers in kernel-name tags: lower-case hexadecimal, at least two
// digits; the stream goes back to decimal afterwards.
void writeHex(std::stringstream &s, int v) {
    s << std::hex << std::setw(2) << std::setfill('0') << v << std::dec;
}

}  // namespace

Node::Node(const char *irType, const char *nameLetter)
    : irType_(irType)
    , nameLetter_(nameLetter)
    , id_(-1)
    , numbered_(false)
    , callsEmitted_(false)
    , paramsDeclared_(false)
    , indexEmitted_(false)
    , argsPushed_(false)
    , tagAppended_(false) {}

Node::~Node() = default;

void Node::resetMarks() {
    numbered_       = false;
    callsEmitted_   = false;
    paramsDeclared_ = false;
    indexEmitted_   = false;
    argsPushed_     = false;
    tagAppended_    = false;
}

namespace leaf {

void appendTag(std::stringstream &name, const std::string &letter, int id) {
    name << "_" << letter;
    writeHex(name, id);
}

void declareBuffer(std::stringstream &kernel, std::stringstream &types,
                   const std::string &irType, int id, bool linear) {
    kernel << irType << "* %in" << id << ",\n";
    types << irType << "*,\n";
    if (linear) return;
    kernel << "i32 %dim0" << id << ","
           << "i32 %dim1" << id << ","
           << "i32 %dim2" << id << ","
           << "i32 %dim3" << id << ","
           << "\n"
           << "i32 %str1" << id << ","
           << "i32 %str2" << id << ","
           << "i32 %str3" << id << ","
           << "\n";
    types << "i32, i32, i32, i32,\n"
          << "i32, i32, i32,\n";
}

void declareScalar(std::stringstream &kernel, std::stringstream &types,
                   const std::string &irType, int id) {
    kernel << irType << " %val" << id << ", "
           << "\n";
    types << irType << ",\n";
}

// A dimension where the leaf is shorter than the output (extent 1 of a batch
// operand) reads coordinate 0.
void emitBufferIndex(std::stringstream &kernel, int n) {
    for (int k = 3; k >= 0; --k)
        kernel << "%b" << k << n << " = icmp slt i32 %id" << k << ", %dim" << k << n << "\n";
    for (int k = 3; k >= 0; --k)
        kernel << "%c" << k << n << " = zext i1 %b" << k << n << " to i32\n";
    for (int k = 3; k >= 0; --k)
        kernel << "%d" << k << n << " = mul i32 %c" << k << n << ", %id" << k << "\n";
    for (int k = 3; k >= 1; --k)
        kernel << "%off" << k << "i" << n << " = mul i32 %d" << k << n << ", %str" << k << n
               << "\n";
    kernel << "%off23i" << n << " = add i32 %off2i" << n << ", %off3i" << n << "\n"
           << "%off123i" << n << " = add i32 %off23i" << n << ", %off1i" << n << "\n"
           << "%idxa" << n << " = add i32 %off123i" << n << ", %d0" << n << "\n"
           << "%idx" << n << " = sext i32 %idxa" << n << " to i64\n\n";
}

void emitBufferLoad(std::stringstream &kernel, const std::string &irType, int n,
                    bool linear) {
    kernel << "%inIdx" << n << " = getelementptr inbounds " << irType << ", " << irType
           << "* %in" << n << ", i64 %idx";
    if (!linear) kernel << n;
    kernel << "\n";
    kernel << "%val" << n << " = load " << irType << ", " << irType << "* %inIdx" << n
           << "\n\n";
}

bool sameDims(const dim_t *own, const dim_t *out) {
    for (int i = 0; i < 4; ++i)
        if (own[i] != out[i]) return false;
    return true;
}

}  // namespace leaf

UnaryNode::UnaryNode(const char *irType, const char *nameLetter, const std::string &op,
                     NodeHandle child, int opId)
    : Node(irType, nameLetter), op_(op), child_(child), opId_(opId) {}

// The result type's letter closes the tag, so trees that differ only in the
// type of an inner node get different names.
void UnaryNode::appendNameTag(std::stringstream &name) {
    if (tagAppended_) return;  // the subtree is tagged already
    child_->appendNameTag(name);
    name << "_";
    writeHex(name, opId_);
    writeHex(name, child_->id());
    writeHex(name, id_);
    name << nameLetter_;
    tagAppended_ = true;
}

void UnaryNode::declareParams(std::stringstream &kernel, std::stringstream &types,
                              bool linear) {
    if (paramsDeclared_) return;
    if (!child_->paramsDeclared()) child_->declareParams(kernel, types, linear);
    paramsDeclared_ = true;
}

void UnaryNode::emitIndexCode(std::stringstream &kernel, bool linear) {
    if (indexEmitted_) return;
    if (!child_->indexEmitted()) child_->emitIndexCode(kernel, linear);
    indexEmitted_ = true;
}

void UnaryNode::emitCalls(std::stringstream &kernel, DeclarationSet &decls, bool linear) {
    if (callsEmitted_) return;
    if (!child_->callsEmitted()) child_->emitCalls(kernel, decls, linear);
    const std::string childType = child_->irType();
    decls["declare " + irType_ + " " + op_ + "(" + childType + ")\n"] = true;
    kernel << "%val" << id_ << " = call " << irType_ << " " << op_ << "(" << childType
           << " %val" << child_->id() << ")\n";
    callsEmitted_ = true;
}

int UnaryNode::assignIds(int next) {
    if (numbered_) return next;
    int n     = child_->assignIds(next);
    numbered_ = true;
    id_       = n;
    return n + 1;
}

void UnaryNode::pushArgs(std::vector<void *> &args, bool linear) {
    if (argsPushed_) return;
    child_->pushArgs(args, linear);
    argsPushed_ = true;
}

bool UnaryNode::linearAccess(const dim_t dims[4]) const { return child_->linearAccess(dims); }

void UnaryNode::clearMarks() {
    resetMarks();
    child_->clearMarks();
}

void UnaryNode::measureTree(unsigned &nodes, unsigned &buffers, unsigned &bytes) {
    if (numbered_) return;
    child_->measureTree(nodes, buffers, bytes);
    nodes += 1;
    numbered_ = true;
}

BinaryNode::BinaryNode(const char *irType, const char *nameLetter, const std::string &op,
                       NodeHandle lhs, NodeHandle rhs, int opId)
    : Node(irType, nameLetter), op_(op), lhs_(lhs), rhs_(rhs), opId_(opId) {}

void BinaryNode::appendNameTag(std::stringstream &name) {
    if (tagAppended_) return;  // the subtree is tagged already
    lhs_->appendNameTag(name);
    rhs_->appendNameTag(name);
    name << "_";
    writeHex(name, opId_);
    writeHex(name, lhs_->id());
    writeHex(name, rhs_->id());
    writeHex(name, id_);
    name << nameLetter_;
    tagAppended_ = true;
}

void BinaryNode::declareParams(std::stringstream &kernel, std::stringstream &types,
                               bool linear) {
    if (paramsDeclared_) return;
    if (!lhs_->paramsDeclared()) lhs_->declareParams(kernel, types, linear);
    if (!rhs_->paramsDeclared()) rhs_->declareParams(kernel, types, linear);
    paramsDeclared_ = true;
}

void BinaryNode::emitIndexCode(std::stringstream &kernel, bool linear) {
    if (indexEmitted_) return;
    if (!lhs_->indexEmitted()) lhs_->emitIndexCode(kernel, linear);
    if (!rhs_->indexEmitted()) rhs_->emitIndexCode(kernel, linear);
    indexEmitted_ = true;
}

void BinaryNode::emitCalls(std::stringstream &kernel, DeclarationSet &decls, bool linear) {
    if (callsEmitted_) return;
    if (!lhs_->callsEmitted()) lhs_->emitCalls(kernel, decls, linear);
    if (!rhs_->callsEmitted()) rhs_->emitCalls(kernel, decls, linear);
    const std::string lt = lhs_->irType();
    const std::string rt = rhs_->irType();
    decls["declare " + irType_ + " " + op_ + "(" + lt + " , " + rt + ")\n"] = true;
    kernel << "%val" << id_ << " = call " << irType_ << " " << op_ << "(" << lt << " %val"
           << lhs_->id() << ", " << rt << " %val" << rhs_->id() << ")\n";
    callsEmitted_ = true;
}

int BinaryNode::assignIds(int next) {
    if (numbered_) return next;
    int n     = lhs_->assignIds(next);
    n         = rhs_->assignIds(n);
    numbered_ = true;
    id_       = n;
    return n + 1;
}

void BinaryNode::pushArgs(std::vector<void *> &args, bool linear) {
    if (argsPushed_) return;
    lhs_->pushArgs(args, linear);
    rhs_->pushArgs(args, linear);
    argsPushed_ = true;
}

bool BinaryNode::linearAccess(const dim_t dims[4]) const {
    return lhs_->linearAccess(dims) && rhs_->linearAccess(dims);
}

void BinaryNode::clearMarks() {
    resetMarks();
    lhs_->clearMarks();
    rhs_->clearMarks();
}

void BinaryNode::measureTree(unsigned &nodes, unsigned &buffers, unsigned &bytes) {
    if (numbered_) return;
    lhs_->measureTree(nodes, buffers, bytes);
    rhs_->measureTree(nodes, buffers, bytes);
    nodes += 1;
    numbered_ = true;
}

}  // namespace JIT
}  // namespace cuda
