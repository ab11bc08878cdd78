// The OpenCL backend's typed array: the ArrayInfo descriptor, a shared device
// buffer and, while it is pending, the root of a JIT expression tree. Copies
// share buffer and node; a view shares its parent's buffer and is not its
// owner, so writers replace it by a compact copy first. Its factories and
// data functions are those of the backend contract (contract.hpp, included at
// the end); here only the ones this backend's own code uses.
#pragma once

#include "Param.hpp"
#include "cl_api.hpp"
#include "types.hpp"

#include <core/ArrayBase.hpp>

#include <ql/dim4.hpp>

#include <memory>
#include <vector>

namespace opencl {

namespace JIT {
class Node;
}  // namespace JIT
using NodePtr = std::shared_ptr<JIT::Node>;

template <typename T>
class Array : public common::ArrayBase<std::shared_ptr<cl::Buffer>, NodePtr> {
    using Base = common::ArrayBase<std::shared_ptr<cl::Buffer>, NodePtr>;
    using Base::data;
    using Base::evaluated;
    using Base::node;
    using Base::sharesItsBuffer;

  public:
    // A ready array of dims with an uninitialised buffer of its own.
    explicit Array(const ql::dim4 &dims);
    // Takes over the record's buffer, with its dims and strides, offset 0.
    explicit Array(const Param &param);
    // A view into parent's buffer.
    Array(const Array<T> &parent, const ql::dim4 &dims, const dim_t &offset,
          const ql::dim4 &strides);
    // Over a cl_mem: copy false adopts it (the caller's reference passes to
    // the array), copy true copies the bytes from srcOffset into a new buffer.
    Array(const ql::dim4 &dims, cl_mem mem, size_t srcOffset, bool copy);
    // A copy of dims.elements() host elements.
    Array(const ql::dim4 &dims, const T *hostData);
    // Pending: holds the expression.
    Array(const ql::dim4 &dims, NodePtr expression);
    // A strided layout over device memory (adopted) or host memory (copied);
    // the buffer holds offset + 1 + sum((d_i - 1) * s_i) elements.
    Array(const ql::dim4 &dims, const ql::dim4 &strides, dim_t offset, const T *data,
          bool isDevice);

    Array(const Array<T> &other) = default;
    Array &operator=(const Array<T> &other) = default;
    ~Array();

    void eval();
    void eval() const;

    // The pending expression, or the buffer leaf that stands for the array in
    // later expressions (made once per array object).
    NodePtr expressionNode() const;

    operator Param() const;

    // The buffer itself (offset not applied); evaluates first.
    cl::Buffer *get();
    cl::Buffer *get() const;

    // Makes the array the sole owner of a buffer that starts at its first
    // element, copying when needed, and returns that buffer.
    cl::Buffer *device();
    // The cl_mem of device(): the handle callers of the interface receive.
    void *exclusiveDevicePointer();

    // The array's elements in host memory: its buffer mapped for reading and
    // writing from its first element to the buffer's end, after the active
    // queue has finished the commands before (a pending expression is
    // evaluated first). The last release of the pointer enqueues the unmap
    // on the same queue; the mapping keeps the buffer alive until then. A
    // buffer of no elements gives a null pointer.
    std::shared_ptr<T> getMappedPtr() const;
};

// Takes over the record's buffer.
template <typename T>
Array<T> arrayFromParam(const Param &param);
// Pending: holds the expression.
template <typename T>
Array<T> arrayFromNode(const ql::dim4 &dims, NodePtr node);

}  // namespace opencl

#include <contract.hpp>
