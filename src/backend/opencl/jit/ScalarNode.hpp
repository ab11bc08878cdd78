// The constant leaf of an expression tree. Its value is a kernel argument,
// never text, so one built kernel serves every value of the constant.
#pragma once

#include "jit/Node.hpp"
#include "kernel/launch.hpp"
#include "types.hpp"

namespace opencl {
namespace JIT {

template <typename T>
class ScalarNode : public Node {
    T value_;

  public:
    explicit ScalarNode(T value)
        : Node(opencl::typeName<T>(), opencl::typeLetter<T>(false)), value_(value) {}

    void writeTag(std::string &text) override { appendLeafTag(text); }

    void writeParams(std::ostream &text) override {
        text << typeName() << " scalar" << id() << ", "
             << "\n";
    }

    void writeStatement(std::ostream &text) override {
        text << typeName() << " val" << id() << " = "
             << "scalar" << id() << ";"
             << "\n";
    }

    int pushOwnArgs(cl::Kernel &kernel, int index) override {
        kernel::setArgBytes(kernel, static_cast<cl_uint>(index), sizeof(T), &value_);
        return index + 1;
    }

    const T &value() const { return value_; }
};

}  // namespace JIT
}  // namespace opencl
