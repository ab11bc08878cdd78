// The typed array of the CUDA backend: an array descriptor with a shared
// device buffer (an evaluated array or a view of another array's buffer), or
// a pending expression tree that one fused kernel turns into a buffer when
// the values are first needed. Its factories and data functions are those of
// the backend contract (contract.hpp, included at the end); here only the
// ones this backend's own code uses.
#pragma once

#include <core/ArrayBase.hpp>

#include <Param.hpp>
#include <jit/Node.hpp>
#include <types.hpp>

#include <ql/defines.h>
#include <ql/dim4.hpp>

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <vector>

namespace cuda {

template <typename T>
class Array;

// Takes over the buffer of a record that a kernel launcher filled.
template <typename T>
Array<T> arrayFromParam(Param<T> &p);

// A pending array; evaluated at once when the tree grows past the limits.
template <typename T>
Array<T> arrayFromNode(const ql::dim4 &dims, JIT::NodeHandle node);

template <typename T>
class Array : public common::ArrayBase<boost::shared_ptr<T>, JIT::NodeHandle> {
    using Base = common::ArrayBase<boost::shared_ptr<T>, JIT::NodeHandle>;
    using Base::data;
    using Base::evaluated;
    using Base::node;
    using Base::sharesItsBuffer;

  public:
    using Base::dims;
    using Base::elements;
    using Base::getOffset;
    using Base::isLinear;
    using Base::setDeviceTag;
    using Base::strides;

    // Takes over p.pointer, a buffer from the device memory manager.
    explicit Array(Param<T> p);
    // A view that shares parent's buffer.
    Array(const Array<T> &parent, const ql::dim4 &dims, const dim_t &offset,
          const ql::dim4 &strides);
    // A new uninitialised buffer of dims.elements() elements.
    explicit Array(ql::dim4 dims);
    // Host data is copied; device data is taken over, or copied when
    // copy_device is set.
    Array(ql::dim4 dims, const T *const in_data, bool is_device = false, bool copy_device = false);
    // A pending expression.
    Array(ql::dim4 dims, JIT::NodeHandle n);
    // A strided array; host data fills offset + 1 + sum((d_i - 1) * s_i)
    // elements.
    Array(ql::dim4 dims, ql::dim4 strides, dim_t offset, const T *const in_data, bool is_device);

    Array(const Array<T> &other) = default;
    Array(Array<T> &&other) = default;
    Array<T> &operator=(const Array<T> &other) = default;
    Array<T> &operator=(Array<T> &&other) = default;

    void eval();
    void eval() const;

    // The pending expression, or the buffer leaf that stands for the array in
    // later expressions (made once per array object).
    JIT::NodeHandle expressionNode() const;

    operator Param<T>();
    operator CParam<T>() const;

    T *get(bool withOffset = true);
    const T *get(bool withOffset = true) const;

    // Makes this array the only user of a compact buffer of its own at
    // offset 0 and returns its address.
    T *exclusiveDevicePointer();
};

}  // namespace cuda

#include <contract.hpp>
