// The inner nodes' pieces of a fused kernel and the text pieces that every
// leaf type shares, in NVVM IR.
#include <jit/Node.hpp>

#include <iomanip>
#include <utility>

namespace cuda {
namespace JIT {

namespace {

// Node numbers in kernel-name tags: lower-case hexadecimal, at least two
// digits; the stream goes back to decimal afterwards.
void writeHex(std::ostream &s, int v) {
    s << std::hex << std::setw(2) << std::setfill('0') << v << std::dec;
}

}  // namespace

namespace leaf {

void appendTag(std::ostream &name, const std::string &letter, int id) {
    name << "_" << letter;
    writeHex(name, id);
}

void declareBuffer(std::ostream &kernel, std::ostream &types, const std::string &irType, int id,
                   bool linear) {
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

void declareScalar(std::ostream &kernel, std::ostream &types, const std::string &irType, int id) {
    kernel << irType << " %val" << id << ", "
           << "\n";
    types << irType << ",\n";
}

// A dimension where the leaf is shorter than the output (extent 1 of a batch
// operand) reads coordinate 0.
void emitBufferIndex(std::ostream &kernel, int n) {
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

void emitBufferLoad(std::ostream &kernel, const std::string &irType, int n, bool linear) {
    kernel << "%inIdx" << n << " = getelementptr inbounds " << irType << ", " << irType << "* %in"
           << n << ", i64 %idx";
    if (!linear) kernel << n;
    kernel << "\n";
    kernel << "%val" << n << " = load " << irType << ", " << irType << "* %inIdx" << n << "\n\n";
}

bool sameDims(const dim_t *own, const dim_t *out) {
    for (int i = 0; i < 4; ++i)
        if (own[i] != out[i]) return false;
    return true;
}

}  // namespace leaf

OpNode::OpNode(const char *irType, const char *nameLetter, const std::string &op,
               std::vector<NodeHandle> operands, int opId)
    : common::jit::InnerNode<Node, NodeHandle>(irType, nameLetter, op, std::move(operands), opId) {}

// The operation's number, the operands' and the node's own, each after the
// first behind an "n": numbers are at least two digits wide, not exactly two,
// so written side by side "12" "121" would read as "121" "21". The result
// type's letter closes the tag, so trees that differ only in the type of an
// inner node get different names.
void OpNode::writeTag(std::ostream &name) {
    name << "_";
    writeHex(name, op_);
    for (const NodeHandle &operand : operands_) {
        name << 'n';
        writeHex(name, operand->id());
    }
    name << 'n';
    writeHex(name, id());
    name << typeLetter();
}

// declare <type> <op>(<type a> , <type b>) once per kernel, and
// %valN = call <type> <op>(<type a> %valA, <type b> %valB).
void OpNode::writeStatement(std::ostream &kernel, DeclarationSet &decls, bool) {
    std::string declaration = "declare " + typeName() + " " + opName_ + "(";
    kernel << "%val" << id() << " = call " << typeName() << " " << opName_ << "(";
    for (size_t i = 0; i < operands_.size(); ++i) {
        const std::string &type = operands_[i]->typeName();
        declaration += (i == 0 ? "" : " , ") + type;
        kernel << (i == 0 ? "" : ", ") << type << " %val" << operands_[i]->id();
    }
    decls[declaration + ")\n"] = true;
    kernel << ")\n";
}

UnaryNode::UnaryNode(const char *irType, const char *nameLetter, const std::string &op,
                     NodeHandle child, int opId)
    : OpNode(irType, nameLetter, op, {child}, opId) {}

BinaryNode::BinaryNode(const char *irType, const char *nameLetter, const std::string &op,
                       NodeHandle lhs, NodeHandle rhs, int opId)
    : OpNode(irType, nameLetter, op, {lhs, rhs}, opId) {}

}  // namespace JIT
}  // namespace cuda
