// Nodes of the lazy element-wise expression trees of the CUDA backend.
//
// A tree is a directed acyclic graph of reference-counted nodes: buffer and
// scalar leaves, unary and binary inner nodes that call one device function.
// Each node writes its own pieces of a fused kernel (name tag, parameters,
// index code, statements, launch arguments) through walks that start at the
// root. Marks make a node that several parents share contribute once per
// walk; they stay set until clearMarks. The walks that write nothing
// (measuring, the linear-access check, clearing) go through the shared
// post-order list of jit/graph.hpp, which visits each node once.
#pragma once

#include <Param.hpp>
#include <jit/types.hpp>
#include <jit/graph.hpp>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace cuda {
namespace JIT {

class Node;
typedef boost::shared_ptr<Node> NodeHandle;

// External function declarations of a kernel, each text held once and
// written in ascending byte order.
typedef std::map<std::string, bool> DeclarationSet;

class OpNode;

class Node : public common::jit::GraphNode<Node, NodeHandle> {
  protected:
    std::string irType_;
    std::string nameLetter_;
    int id_;
    bool numbered_;
    bool callsEmitted_;
    bool paramsDeclared_;
    bool indexEmitted_;
    bool argsPushed_;
    bool tagAppended_;

  public:
    Node(const char *irType, const char *nameLetter);
    Node(const Node &)            = delete;
    Node &operator=(const Node &) = delete;

    // Walks, in the order of one evaluation: linearAccess, assignIds,
    // appendNameTag, (on a cache miss) declareParams, emitIndexCode,
    // emitCalls, then pushArgs and clearMarks.
    virtual void appendNameTag(std::stringstream &name) = 0;
    virtual void declareParams(std::stringstream &kernel, std::stringstream &types,
                               bool linear) = 0;
    virtual void emitIndexCode(std::stringstream &kernel, bool linear) = 0;
    virtual void emitCalls(std::stringstream &kernel, DeclarationSet &decls, bool linear) = 0;
    virtual int assignIds(int next) = 0;
    virtual void pushArgs(std::vector<void *> &args, bool linear) = 0;
    void resetMarks();
    virtual ~Node();

    std::string irType() const { return irType_; }
    std::string nameLetter() const { return nameLetter_; }
    int id() const { return id_; }
    bool numbered() const { return numbered_; }
    bool callsEmitted() const { return callsEmitted_; }
    bool paramsDeclared() const { return paramsDeclared_; }
    bool indexEmitted() const { return indexEmitted_; }
    bool argsPushed() const { return argsPushed_; }
    bool tagAppended() const { return tagAppended_; }
};

// An inner node: one device function applied to the values of its operands,
// in order. Every walk visits the operands first, then the node itself.
class OpNode : public Node {
  protected:
    std::string op_;
    std::vector<NodeHandle> operands_;
    int opId_;

    OpNode(const char *irType, const char *nameLetter, const std::string &op,
           std::vector<NodeHandle> operands, int opId);

  public:
    void appendNameTag(std::stringstream &name) override;
    void declareParams(std::stringstream &kernel, std::stringstream &types,
                       bool linear) override;
    void emitIndexCode(std::stringstream &kernel, bool linear) override;
    void emitCalls(std::stringstream &kernel, DeclarationSet &decls, bool linear) override;
    int assignIds(int next) override;
    void pushArgs(std::vector<void *> &args, bool linear) override;
    const std::vector<NodeHandle> &operands() const override { return operands_; }

    const std::string &op() const { return op_; }
    int opId() const { return opId_; }
};

// One-argument device function applied to the child's value.
class UnaryNode : public OpNode {
  public:
    UnaryNode(const char *irType, const char *nameLetter, const std::string &op,
              NodeHandle child, int opId);
};

// Two-argument device function applied to the values of lhs and rhs.
class BinaryNode : public OpNode {
  public:
    BinaryNode(const char *irType, const char *nameLetter, const std::string &op,
               NodeHandle lhs, NodeHandle rhs, int opId);
};

// Text and argument pieces of the leaves, shared by every element type.
namespace leaf {
void appendTag(std::stringstream &name, const std::string &letter, int id);
void declareBuffer(std::stringstream &kernel, std::stringstream &types,
                   const std::string &irType, int id, bool linear);
void declareScalar(std::stringstream &kernel, std::stringstream &types,
                   const std::string &irType, int id);
void emitBufferIndex(std::stringstream &kernel, int id);
void emitBufferLoad(std::stringstream &kernel, const std::string &irType, int id, bool linear);
bool sameDims(const dim_t *own, const dim_t *out);
}  // namespace leaf

// Reads the buffer of an evaluated array; keeps the buffer alive.
template<typename T>
class BufferNode : public Node {
    boost::shared_ptr<T> data_;
    Param<T> param_;
    unsigned bytes_;
    bool linear_;

  public:
    BufferNode(const char *irType, const char *nameLetter, boost::shared_ptr<T> data,
               Param<T> param, unsigned bytes, bool linear)
        : Node(irType, nameLetter)
        , data_(data)
        , param_(param)
        , bytes_(bytes)
        , linear_(linear) {}

    void appendNameTag(std::stringstream &name) override {
        if (tagAppended_) return;
        leaf::appendTag(name, nameLetter_, id_);
        tagAppended_ = true;
    }

    void declareParams(std::stringstream &kernel, std::stringstream &types,
                       bool linear) override {
        if (paramsDeclared_) return;
        leaf::declareBuffer(kernel, types, irType_, id_, linear);
        paramsDeclared_ = true;
    }

    void emitIndexCode(std::stringstream &kernel, bool linear) override {
        if (indexEmitted_) return;
        if (!linear) leaf::emitBufferIndex(kernel, id_);
        indexEmitted_ = true;
    }

    void emitCalls(std::stringstream &kernel, DeclarationSet &, bool linear) override {
        if (callsEmitted_) return;
        leaf::emitBufferLoad(kernel, irType_, id_, linear);
        callsEmitted_ = true;
    }

    int assignIds(int next) override {
        if (numbered_) return next;
        id_      = next;
        numbered_ = true;
        return next + 1;
    }

    // The driver reads 4 bytes from each dimension and stride address: the
    // low half of the 64-bit field on this little-endian host.
    void pushArgs(std::vector<void *> &args, bool linear) override {
        if (argsPushed_) return;
        args.push_back(&param_.pointer);
        if (!linear) {
            for (int i = 0; i < 4; ++i) args.push_back(&param_.dims[i]);
            for (int i = 1; i < 4; ++i) args.push_back(&param_.strides[i]);
        }
        argsPushed_ = true;
    }

    bool leafLinear(const dim_t *dims) const override {
        return linear_ && leaf::sameDims(param_.dims, dims);
    }
    unsigned leafBuffers() const override { return 1; }
    unsigned leafBytes() const override { return bytes_; }

    const Param<T> &param() const { return param_; }
};

// One constant, passed to the kernel as the parameter "%val" N.
template<typename T>
class ScalarNode : public Node {
    T value_;

  public:
    explicit ScalarNode(T value)
        : Node(irTypeName<T>(), typeLetter<T>(false)), value_(value) {}

    void appendNameTag(std::stringstream &name) override {
        if (tagAppended_) return;
        leaf::appendTag(name, nameLetter_, id_);
        tagAppended_ = true;
    }

    void declareParams(std::stringstream &kernel, std::stringstream &types, bool) override {
        if (paramsDeclared_) return;
        leaf::declareScalar(kernel, types, irType_, id_);
        paramsDeclared_ = true;
    }

    void emitIndexCode(std::stringstream &, bool) override { indexEmitted_ = true; }

    void emitCalls(std::stringstream &, DeclarationSet &, bool) override {
        callsEmitted_ = true;
    }

    int assignIds(int next) override {
        if (numbered_) return next;
        id_      = next;
        numbered_ = true;
        return next + 1;
    }

    void pushArgs(std::vector<void *> &args, bool) override {
        if (argsPushed_) return;
        args.push_back(&value_);
        argsPushed_ = true;
    }

    const T &value() const { return value_; }
};

}  // namespace JIT
}  // namespace cuda
