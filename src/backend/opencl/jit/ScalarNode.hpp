// The constant leaf of an expression tree. Its value is a kernel argument,
// never text, so one built kernel serves every value of the constant.
#pragma once

#include "jit/Node.hpp"
#include "types.hpp"

namespace opencl {
namespace JIT {

template <typename T>
class ScalarNode : public Node {
    T value_;

  public:
    explicit ScalarNode(T value)
        : Node(opencl::typeName<T>(), opencl::typeLetter<T>(false)), value_(value) {}

    void appendNameTag(std::ostream &text) override { appendLeafTag(text); }

    void declareParams(std::ostream &text) override {
        if (paramsWritten_) return;
        text << typeName_ << " scalar" << id_ << ", "
             << "\n";
        paramsWritten_ = true;
    }

    void emitIndexCode(std::ostream &, bool) override { indexWritten_ = true; }

    void emitCalls(std::ostream &text) override {
        if (statementWritten_) return;
        text << typeName_ << " val" << id_ << " = "
             << "scalar" << id_ << ";"
             << "\n";
        statementWritten_ = true;
    }

    int pushArgs(cl::Kernel &kernel, int index) override {
        if (argsPushed_) return index;
        kernel.setArg(static_cast<cl_uint>(index), sizeof(T), &value_);
        argsPushed_ = true;
        return index + 1;
    }

    int assignIds(int next) override { return numberLeaf(next); }

    const T &value() const { return value_; }
};

}  // namespace JIT
}  // namespace opencl
