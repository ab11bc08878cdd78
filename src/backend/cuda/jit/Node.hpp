// Nodes of the lazy element-wise expression trees of the CUDA backend.
//
// A tree is a directed acyclic graph of reference-counted nodes: buffer and
// scalar leaves, unary and binary inner nodes that call one device function.
// The walks, each node once, and the kernel-text driver are shared with the
// OpenCL backend (jit/graph.hpp, jit/kernel_writer.hpp); the classes here
// write each node's own pieces of a fused kernel in NVVM IR: its name tag,
// parameters, index code, statement and launch arguments.
#pragma once

#include <Param.hpp>
#include <jit/graph.hpp>
#include <jit/index_limits.hpp>
#include <jit/types.hpp>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace cuda {
namespace JIT {

class Node;
typedef boost::shared_ptr<Node> NodeHandle;

// External function declarations of a kernel, each text held once and
// written in ascending byte order.
typedef std::map<std::string, bool> DeclarationSet;

class Node : public common::jit::GraphNode<Node, NodeHandle> {
  public:
    Node(const char *irType, const char *nameLetter)
        : common::jit::GraphNode<Node, NodeHandle>(irType, nameLetter) {}

    // Walks, in the order of one evaluation: linearAccess, assignIds,
    // appendNameTag, (on a cache miss) declareParams, emitIndexCode,
    // emitCalls, then pushArgs and clearMarks. Each calls the piece below of
    // every node once.
    virtual void writeTag(std::ostream &name) = 0;
    virtual void writeParams(std::ostream &, std::ostream &, bool) {}
    virtual void writeIndex(std::ostream &, bool) {}
    virtual void writeStatement(std::ostream &kernel, DeclarationSet &decls, bool linear) = 0;
    virtual void pushOwnArgs(std::vector<void *> &, bool) {}
    // Whether the kernel reaches every element the node reads with its
    // 32-bit offsets (a buffer leaf: its extents and strides).
    virtual bool leafFitsIndex32() const { return true; }
};

// An inner node: one device function applied to the values of its operands.
class OpNode : public common::jit::InnerNode<Node, NodeHandle> {
  public:
    OpNode(const char *irType, const char *nameLetter, const std::string &op,
           std::vector<NodeHandle> operands, int opId);

    void writeTag(std::ostream &name) override;
    void writeStatement(std::ostream &kernel, DeclarationSet &decls, bool linear) override;
};

// One-argument device function applied to the child's value.
class UnaryNode : public OpNode {
  public:
    UnaryNode(const char *irType, const char *nameLetter, const std::string &op, NodeHandle child,
              int opId);
};

// Two-argument device function applied to the values of lhs and rhs.
class BinaryNode : public OpNode {
  public:
    BinaryNode(const char *irType, const char *nameLetter, const std::string &op, NodeHandle lhs,
               NodeHandle rhs, int opId);
};

// Text and argument pieces of the leaves, shared by every element type.
namespace leaf {
void appendTag(std::ostream &name, const std::string &letter, int id);
void declareBuffer(std::ostream &kernel, std::ostream &types, const std::string &irType, int id,
                   bool linear);
void declareScalar(std::ostream &kernel, std::ostream &types, const std::string &irType, int id);
void emitBufferIndex(std::ostream &kernel, int id);
void emitBufferLoad(std::ostream &kernel, const std::string &irType, int id, bool linear);
bool sameDims(const dim_t *own, const dim_t *out);
}  // namespace leaf

// Reads the buffer of an evaluated array; keeps the buffer alive.
template <typename T>
class BufferNode : public Node {
    boost::shared_ptr<T> data_;
    Param<T> param_;
    unsigned bytes_;
    bool linear_;

  public:
    BufferNode(const char *irType, const char *nameLetter, boost::shared_ptr<T> data,
               Param<T> param, unsigned bytes, bool linear)
        : Node(irType, nameLetter), data_(data), param_(param), bytes_(bytes), linear_(linear) {}

    void writeTag(std::ostream &name) override { leaf::appendTag(name, typeLetter(), id()); }

    void writeParams(std::ostream &kernel, std::ostream &types, bool linear) override {
        leaf::declareBuffer(kernel, types, typeName(), id(), linear);
    }

    void writeIndex(std::ostream &kernel, bool linear) override {
        if (!linear) leaf::emitBufferIndex(kernel, id());
    }

    void writeStatement(std::ostream &kernel, DeclarationSet &, bool linear) override {
        leaf::emitBufferLoad(kernel, typeName(), id(), linear);
    }

    // The driver reads 4 bytes from each dimension and stride address: the
    // low half of the 64-bit field on this little-endian host.
    void pushOwnArgs(std::vector<void *> &args, bool linear) override {
        args.push_back(&param_.pointer);
        if (!linear) {
            for (int i = 0; i < 4; ++i) args.push_back(&param_.dims[i]);
            for (int i = 1; i < 4; ++i) args.push_back(&param_.strides[i]);
        }
    }

    bool leafLinear(const dim_t *dims) const override {
        return linear_ && leaf::sameDims(param_.dims, dims);
    }
    // The pointer is at the view's first element.
    bool leafFitsIndex32() const override {
        return common::jit::viewFitsIndex32(param_.dims, param_.strides, 0);
    }
    unsigned leafBuffers() const override { return 1; }
    unsigned leafBytes() const override { return bytes_; }
    const void *leafBuffer() const override { return data_.get(); }

    const Param<T> &param() const { return param_; }
};

// One constant, passed to the kernel as the parameter "%val" N.
template <typename T>
class ScalarNode : public Node {
    T value_;

  public:
    explicit ScalarNode(T value)
        : Node(cuda::irTypeName<T>(), cuda::typeLetter<T>(false)), value_(value) {}

    void writeTag(std::ostream &name) override { leaf::appendTag(name, typeLetter(), id()); }

    void writeParams(std::ostream &kernel, std::ostream &types, bool) override {
        leaf::declareScalar(kernel, types, typeName(), id());
    }

    void writeStatement(std::ostream &, DeclarationSet &, bool) override {}

    void pushOwnArgs(std::vector<void *> &args, bool) override { args.push_back(&value_); }

    const T &value() const { return value_; }
};

}  // namespace JIT
}  // namespace cuda
