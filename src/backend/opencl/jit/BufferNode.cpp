// The walks of the buffer leaf: its kernel parameters, its index lines for
// each shape of kernel, and its two kernel arguments.
#include "jit/BufferNode.hpp"

#include "kernel/launch.hpp"

#include <utility>

namespace opencl {
namespace JIT {

BufferNode::BufferNode(const char *typeName, const char *typeLetter, const Param &param,
                       std::shared_ptr<cl::Buffer> buffer, int bytes, bool linear)
    : Node(typeName, typeLetter),
      buffer_(std::move(buffer)),
      param_(param),
      bytes_(bytes),
      linear_(linear) {}

void BufferNode::writeParams(std::ostream &text) {
    text << "__global " << typeName() << " *in" << id() << ", KParam iInfo" << id() << ", "
         << "\n";
}

void BufferNode::writeIndex(std::ostream &text, JitShape shape) {
    const std::string info = "iInfo" + std::to_string(id());
    if (single() && (shape == JitShape::flat || shape == JitShape::linear)) {
        text << "int idx" << id() << " = " << info << ".offset;"
             << "\n";
        return;
    }
    if (shape == JitShape::flat) {
        // The pointer moves by a value every work-item shares, which the
        // compiler sets up once outside its loop over the work-items.
        text << "in" << id() << " += " << info << ".offset;"
             << "\n"
             << "int idx" << id() << " = idx;"
             << "\n";
        return;
    }
    if (shape == JitShape::linear) {
        text << "int idx" << id() << " = idx + " << info << ".offset;"
             << "\n";
        return;
    }
    // A dimension where the leaf is shorter than the output (extent 1,
    // broadcast) contributes nothing: its single element is read. In the
    // rows shape the leaf spans dimension 0, which then steps by one.
    text << "int idx" << id() << " = ";
    for (int d = 3; d >= 1; d--) {
        text << "(id" << d << " < " << info << ".dims[" << d << "]) * " << info << ".strides[" << d
             << "] * id" << d << " + ";
    }
    if (shape == JitShape::general) text << "(id0 < " << info << ".dims[0]) * ";
    text << "id0 + " << info << ".offset;"
         << "\n";
}

void BufferNode::writeStatement(std::ostream &text) {
    text << typeName() << " val" << id() << " = "
         << "in" << id() << "[idx" << id() << "];"
         << "\n";
}

int BufferNode::pushOwnArgs(cl::Kernel &kernel, int index) {
    const cl_uint at = static_cast<cl_uint>(index);
    kernel::setKernelArg(kernel, at, *param_.data);
    kernel::setKernelArg(kernel, at + 1, param_.info);
    return index + 2;
}

bool BufferNode::leafLinear(const dim_t *dims) const {
    if (single()) return true;
    if (!linear_) return false;
    for (int d = 0; d < 4; d++)
        if (param_.info.dims[d] != dims[d]) return false;
    return true;
}

}  // namespace JIT
}  // namespace opencl
