// Builders of JIT expression trees for the JIT tests, over vectors in device
// memory: a kernel may only be given device addresses, and on the stand-in
// device memory is host memory that the tests can read and write directly.
#pragma once

#include <jit/Node.hpp>
#include <jit/types.hpp>

#include "../../platform/cuda-host/include/cudahost/control.hpp"

#include <string>
#include <vector>

namespace cuda {
int activeDeviceIndex();
}  // namespace cuda

namespace jittest {

// The library's active device, current on this thread, where a test
// allocates its device vectors.
template <typename T>
struct ActiveDeviceAllocator : cudahost::DeviceAllocator<T> {
    using value_type = T;
    ActiveDeviceAllocator() = default;
    template <typename U>
    ActiveDeviceAllocator(const ActiveDeviceAllocator<U> &) {}
    T *allocate(size_t n) {
        cuda::activeDeviceIndex();
        return cudahost::DeviceAllocator<T>::allocate(n);
    }
};

// A vector in device memory of the library's active device.
template <typename T>
using DeviceVector = std::vector<T, ActiveDeviceAllocator<T>>;

using cuda::JIT::NodeHandle;

inline void denseStrides(const dim_t *dims, dim_t *strides) {
    strides[0] = 1;
    for (int i = 1; i < 4; ++i) strides[i] = strides[i - 1] * dims[i - 1];
}

// A buffer leaf over data with the given dims and (by default) dense strides.
template <typename T>
NodeHandle buffer(T *data, dim_t d0 = 10, dim_t d1 = 1, dim_t d2 = 1, dim_t d3 = 1,
                  bool linear = true, const dim_t *strides = nullptr) {
    const dim_t dims[4] = {d0, d1, d2, d3};
    dim_t dense[4];
    denseStrides(dims, dense);
    cuda::Param<T> p(data, dims, strides ? strides : dense);
    const unsigned bytes = static_cast<unsigned>(d0 * d1 * d2 * d3 * sizeof(T));
    return NodeHandle(new cuda::JIT::BufferNode<T>(cuda::irTypeName<T>(), cuda::typeLetter<T>(true),
                                                   boost::shared_ptr<T>(), p, bytes, linear));
}

template <typename T>
NodeHandle scalar(T value) {
    return NodeHandle(new cuda::JIT::ScalarNode<T>(value));
}

// An inner node of result type R over operands of type T.
template <typename R, typename T>
NodeHandle binary(const char *op, NodeHandle lhs, NodeHandle rhs, int opId) {
    return NodeHandle(new cuda::JIT::BinaryNode(cuda::irTypeName<R>(), cuda::typeLetter<R>(true),
                                                cuda::binaryFuncName<T>(op), lhs, rhs, opId));
}

template <typename R, typename T>
NodeHandle unary(const char *op, NodeHandle child, int opId) {
    return NodeHandle(new cuda::JIT::UnaryNode(cuda::irTypeName<R>(), cuda::typeLetter<R>(true),
                                               cuda::unaryFuncName<T>(op), child, opId));
}

// True when no node of the tree has a mark set.
inline bool allMarksClear(const cuda::JIT::Node &n) {
    return !n.numbered() && !n.statementWritten() && !n.paramsWritten() && !n.indexWritten() &&
           !n.argsPushed() && !n.tagWritten();
}

}  // namespace jittest
