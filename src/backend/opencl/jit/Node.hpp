// Expression-tree nodes of the OpenCL JIT. The walks, each node once, and the
// kernel-text driver are shared with the CUDA backend (jit/graph.hpp,
// jit/kernel_writer.hpp); the classes here write each node's own pieces of a
// fused kernel in OpenCL C: its kernel-name term, the parameters and index
// code of its buffer, the statement that computes its value and the kernel
// arguments that feed its parameters.
#pragma once

#include <ql/defines.h>

#include "cl_api.hpp"

#include <jit/graph.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace opencl {

// The shapes of a fused kernel. linear: every leaf is read at the output's
// linear index. general: one work-item per element, over four dimensions.
// rows: for a CPU device, one work-item per line along dimension 0 that
// loops over the line, so that the device's compiler can turn the loop into
// vector lanes; every buffer leaf spans the output's dimension 0. flat: the
// linear shape of a CPU device, launched over one dimension: a work-item's
// global id is its element, and each leaf's offset moves its pointer once,
// so every read and the store share one index.
enum class JitShape { linear, general, rows, flat };

namespace JIT {

class Node;
using Node_ptr = std::shared_ptr<Node>;

class Node : public common::jit::GraphNode<Node, Node_ptr> {
  protected:
    // The kernel-name term of a leaf: its type letter and number.
    void appendLeafTag(std::string &text);

  public:
    Node(const char *typeName, const char *typeLetter)
        : common::jit::GraphNode<Node, Node_ptr>(typeName, typeLetter) {}

    // The pieces the walks of GraphNode call, each node once. The name term
    // goes into a string: every evaluation writes its tree's name, and a
    // stream's formatted output cost several times the rest of a small call.
    virtual void writeTag(std::string &text) = 0;
    virtual void writeParams(std::ostream &) {}
    virtual void writeIndex(std::ostream &, JitShape) {}
    void writeIndex(std::ostream &text, bool linear) {
        writeIndex(text, linear ? JitShape::linear : JitShape::general);
    }
    virtual void writeStatement(std::ostream &text) = 0;
    // Sets this node's kernel arguments from index on; returns the next index.
    virtual int pushOwnArgs(cl::Kernel &, int index) { return index; }
    // Whether the kernel reaches every element the node reads with its
    // 32-bit offsets (a buffer leaf: its view, offset included).
    virtual bool leafFitsIndex32() const { return true; }
    // Whether the node reads a whole line along dimension 0 of an output of
    // dims (no broadcast along it), as the rows shape needs.
    virtual bool leafSpansDim0(const dim_t *) const { return true; }

    // Sets the tree's kernel arguments from index on; returns the next index.
    int pushArgs(cl::Kernel &kernel, int index) {
        walk(common::jit::Walk::args, [&](Node &node) { index = node.pushOwnArgs(kernel, index); });
        return index;
    }
};

// Appends a kernel-name number: decimal, at least three digits, zero-padded.
void writeTagNumber(std::string &text, int value);

// An inner node: one OpenCL C function applied to the values of its
// operands, in order. The name term, whose form differs by the number of
// operands, is each kind's own.
class OpNode : public common::jit::InnerNode<Node, Node_ptr> {
  protected:
    OpNode(const char *typeName, const char *typeLetter, const char *opName,
           std::vector<Node_ptr> operands, int op);
    // The operation's number, each operand's and the node's own, apart.
    void appendOpTag(std::string &text);

  public:
    void writeStatement(std::ostream &text) override;
};

class UnaryNode : public OpNode {
  public:
    UnaryNode(const char *typeName, const char *typeLetter, const char *opName, Node_ptr child,
              int op);

    void writeTag(std::string &text) override;

    const Node_ptr &child() const { return operands_[0]; }
};

class BinaryNode : public OpNode {
  public:
    BinaryNode(const char *typeName, const char *typeLetter, const char *opName, Node_ptr lhs,
               Node_ptr rhs, int op);

    void writeTag(std::string &text) override;

    const Node_ptr &lhs() const { return operands_[0]; }
    const Node_ptr &rhs() const { return operands_[1]; }
};

}  // namespace JIT
}  // namespace opencl
