// Expression-tree nodes of the OpenCL JIT. A node writes its own part of a
// fused kernel: its kernel-name term, the parameters and index code of its
// buffer, the statement that computes its value and the kernel arguments
// that feed its parameters. Trees are DAGs; every text walk keeps one mark per
// node so that a node reached along several paths does its part once. The
// walks that write nothing (measuring, the linear-access check, clearing) go
// through the shared post-order list of jit/graph.hpp, which visits each node
// once.
#pragma once

#include <ql/defines.h>

#include "cl_api.hpp"

#include <jit/graph.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace opencl {
namespace JIT {

class Node;
using Node_ptr = std::shared_ptr<Node>;

class Node : public common::jit::GraphNode<Node, Node_ptr> {
  protected:
    std::string typeName_;
    std::string typeLetter_;
    int id_;
    bool visited_;
    bool statementWritten_;
    bool paramsWritten_;
    bool indexWritten_;
    bool argsPushed_;
    bool nameWritten_;
    // Leaf parts of the walks, shared by buffer and scalar leaves.
    int numberLeaf(int next);
    void appendLeafTag(std::ostream &text);

  public:
    Node(const char *typeName, const char *typeLetter);
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    // Clears this node's own marks (clearMarks clears the tree's).
    void resetMarks();

    virtual void appendNameTag(std::ostream &text) = 0;
    virtual void declareParams(std::ostream &text) = 0;
    virtual void emitIndexCode(std::ostream &text, bool linear) = 0;
    virtual void emitCalls(std::ostream &text) = 0;
    virtual int pushArgs(cl::Kernel &kernel, int index) = 0;
    virtual int assignIds(int next) = 0;
    virtual ~Node() = default;

    int id() const { return id_; }
    bool statementWritten() const { return statementWritten_; }
    bool paramsWritten() const { return paramsWritten_; }
    bool indexWritten() const { return indexWritten_; }
    const std::string &typeName() const { return typeName_; }
    const std::string &typeLetter() const { return typeLetter_; }
};

// Writes a kernel-name number: decimal, at least three digits, zero-padded.
void writeTagNumber(std::ostream &text, int value);

// An inner node: one OpenCL C function applied to the values of its
// operands, in order. Every walk visits the operands first; the name tag,
// whose form differs by the number of operands, is each kind's own.
class OpNode : public Node {
  protected:
    std::string opName_;
    std::vector<Node_ptr> operands_;
    int op_;

    OpNode(const char *typeName, const char *typeLetter, const char *opName,
           std::vector<Node_ptr> operands, int op);
    // The operation's number, each operand's and the node's own, after the
    // operands' tags.
    void appendOpTag(std::ostream &text);

  public:
    void declareParams(std::ostream &text) override;
    void emitIndexCode(std::ostream &text, bool linear) override;
    void emitCalls(std::ostream &text) override;
    int pushArgs(cl::Kernel &kernel, int index) override;
    int assignIds(int next) override;
    const std::vector<Node_ptr> &operands() const override { return operands_; }

    const std::string &opName() const { return opName_; }
    int op() const { return op_; }
};

class UnaryNode : public OpNode {
  public:
    UnaryNode(const char *typeName, const char *typeLetter, const char *opName, Node_ptr child,
              int op);

    void appendNameTag(std::ostream &text) override;

    const Node_ptr &child() const { return operands_[0]; }
};

class BinaryNode : public OpNode {
  public:
    BinaryNode(const char *typeName, const char *typeLetter, const char *opName, Node_ptr lhs,
               Node_ptr rhs, int op);

    void appendNameTag(std::ostream &text) override;

    const Node_ptr &lhs() const { return operands_[0]; }
    const Node_ptr &rhs() const { return operands_[1]; }
};

}  // namespace JIT
}  // namespace opencl
