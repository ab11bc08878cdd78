// The leaf of an expression tree that reads an array's device buffer. It
// keeps the buffer alive, and the array's view of it (dims, strides, offset)
// is a kernel argument, so trees over different views share one kernel.
#pragma once

#include "Param.hpp"
#include "jit/Node.hpp"

#include <jit/index_limits.hpp>

#include <memory>

namespace opencl {
namespace JIT {

class BufferNode : public Node {
    std::shared_ptr<cl::Buffer> buffer_;
    Param param_;
    int bytes_;
    bool linear_;

  public:
    BufferNode(const char *typeName, const char *typeLetter, const Param &param,
               std::shared_ptr<cl::Buffer> buffer, int bytes, bool linear);

    // A leaf of one element (a statistic's scalar kept on the device) is
    // read at its one place by every work-item, in the linear shapes too;
    // its tag says so, as its index code differs.
    bool single() const {
        return param_.info.dims[0] == 1 && param_.info.dims[1] == 1 && param_.info.dims[2] == 1 &&
               param_.info.dims[3] == 1;
    }
    void writeTag(std::string &text) override {
        appendLeafTag(text);
        if (single()) text += 's';
    }
    void writeParams(std::ostream &text) override;
    using Node::writeIndex;
    void writeIndex(std::ostream &text, JitShape shape) override;
    void writeStatement(std::ostream &text) override;
    int pushOwnArgs(cl::Kernel &kernel, int index) override;
    unsigned leafBuffers() const override { return 1; }
    unsigned leafBytes() const override { return static_cast<unsigned>(bytes_); }
    bool leafLinear(const dim_t *dims) const override;
    bool leafSpansDim0(const dim_t *dims) const override { return param_.info.dims[0] == dims[0]; }
    const void *leafBuffer() const override { return buffer_.get(); }
    bool leafFitsIndex32() const override {
        return common::jit::viewFitsIndex32(param_.info.dims, param_.info.strides,
                                            param_.info.offset);
    }

    const Param &param() const { return param_; }
    int bytes() const { return bytes_; }
    bool isLinear() const { return linear_; }
};

}  // namespace JIT
}  // namespace opencl
