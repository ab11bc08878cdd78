// The array policy both backends share. A backend array is an ArrayBase over
// its buffer and JIT node types: the descriptor, a buffer shared by copies
// and views, the buffer's extents, the pending expression, and whether the
// array owns its buffer. The backends supply only buffer allocation, the
// kernels, evaluation and the buffer leaf of their JIT.
#pragma once

#include "ArrayInfo.hpp"
#include "err_common.hpp"
#include <jit/graph.hpp>

#include <ql/defines.h>
#include <ql/dim4.hpp>

#include <cstdint>
#include <utility>
#include <vector>

namespace common {

// Elements a strided layout reaches from the start of its buffer:
// offset + 1 + sum((d_i - 1) * s_i); none for a layout without elements.
dim_t stridedExtent(const ql::dim4 &dims, const ql::dim4 &strides, dim_t offset);

// The layout of the view of parent selected by one sequence per dimension:
// the child's strides are the parent's own strides times the steps, so a view
// of a view (or of any strided array) addresses the right elements.
struct ViewLayout {
    ql::dim4 dims;
    dim_t offset;
    ql::dim4 strides;
    // Not dense along dimension 0, or running backwards: a caller that asks
    // for a copy gets a compact one.
    bool wantsCompactCopy;
};
ViewLayout viewLayout(const ArrayInfo &parent, const std::vector<ql_seq> &index);

// Whether a pending tree that measures this much is evaluated at once rather
// than grown: the limits bound the size of one fused kernel and what pending
// trees keep alive.
bool exceedsFusionLimits(unsigned length, unsigned buffers, std::uint64_t bytes, int maxLength,
                         unsigned maxBuffers, std::uint64_t maxBytes);

// The bytes a buffer leaf counts for a buffer of elements of elementSize
// bytes; a size past the 32-bit counter stays at its maximum.
unsigned leafBytes(dim_t elements, size_t elementSize);

// The lowest and highest buffer element that a non-empty array touches.
struct ElementSpan {
    dim_t lo, hi;
};
ElementSpan elementSpan(const ArrayInfo &info);

inline bool sameLayout(const ArrayInfo &a, const ArrayInfo &b) {
    return a.getOffset() == b.getOffset() && a.dims() == b.dims() && a.strides() == b.strides();
}

// Whether writing out could change elements of in before they are read: both
// evaluated views of one buffer with intersecting element ranges.
template <typename A, typename B>
bool overlaps(const A &out, const B &in) {
    if (!out.isEvaluated() || !in.isEvaluated()) return false;
    const void *buffer = out.getBuffer().get();
    if (!buffer || buffer != static_cast<const void *>(in.getBuffer().get())) return false;
    const ElementSpan a = elementSpan(out), b = elementSpan(in);
    return a.lo <= b.hi && b.lo <= a.hi;
}

// Whether in, a pending expression of out's extents, can be evaluated
// straight into out's elements (one fused kernel, no temporary and no copy):
// out steps by one along dimension 0, as the fused kernels write, and none
// of in's leaves reads out's buffer, so no element it reads is written
// before it is read.
template <typename A>
bool evaluatesInto(const A &out, const A &in) {
    if (in.isEvaluated() || !(in.dims() == out.dims()) || !out.isEvaluated() ||
        out.stepsAlongDimension0())
        return false;
    return !jit::readsBuffer(in.expressionNode().get(), out.getBuffer().get());
}

// The address at which one array object took a user lock (ql_lock_array, or
// a device pointer handed out), or null. It stays with that object: a copy
// (a retained handle) starts without it, and assigning another array to the
// object keeps it, so that when the object is given a buffer of its own the
// backend can move the lock from the old buffer to the new one.
class HeldUserLock {
  public:
    HeldUserLock() = default;
    HeldUserLock(const HeldUserLock &) {}
    HeldUserLock &operator=(const HeldUserLock &) { return *this; }

    void *address = nullptr;
};

template <typename BufferPtr, typename NodePtr>
class ArrayBase : public ArrayInfo {
  protected:
    // Evaluation and the buffer leaf change these through const access too.
    mutable BufferPtr data;
    ql::dim4 bufferDims;
    mutable NodePtr node;
    mutable bool evaluated;
    bool owner;
    mutable HeldUserLock heldLock;

    ArrayBase(int device, const ql::dim4 &dims, dim_t offset, const ql::dim4 &strides,
              ql_dtype type, BufferPtr buffer, const ql::dim4 &bufferExtents, NodePtr expression,
              bool isOwner)
        : ArrayInfo(device, dims, offset, strides, type),
          data(std::move(buffer)),
          bufferDims(bufferExtents),
          node(std::move(expression)),
          evaluated(!node),
          owner(isOwner) {}

    // Whether a writer must first give this array a compact buffer of its
    // own: a view, an array at an offset, or a buffer shared with copies.
    bool sharesItsBuffer() const { return !owner || getOffset() != 0 || data.use_count() > 1; }

  public:
    bool isEvaluated() const { return evaluated; }
    bool isOwner() const { return owner; }
    const BufferPtr &getBuffer() const { return data; }
    const ql::dim4 &getBufferDims() const { return bufferDims; }
    void *userLockAddress() const { return heldLock.address; }
    void noteUserLock(void *address) const { heldLock.address = address; }

    // A view (made without a copy) whose elements along dimension 0 are not
    // adjacent. The buffer leaves of the JIT step by 1 along dimension 0:
    // such a view is read from a compact copy, made for the expression that
    // reads it and not kept, so later writes to its buffer are seen.
    bool stepsAlongDimension0() const { return dims()[0] > 1 && strides()[0] != 1; }

    // Gives the array (and its buffer) new dense extents. The buffer leaf
    // an evaluated array keeps, shared with the copies it was made from,
    // reads the old extents: it is dropped, and the next expression that
    // reads the array makes a leaf of the new ones.
    void setDataDims(const ql::dim4 &dims) {
        setDims(dims);
        bufferDims = dims;
        if (evaluated) node = NodePtr();
    }
};

// Readies arr for a write of bytes into its elements: an array that does not
// own its buffer (a view) is replaced by a dense copy of its own, so its
// parent keeps its values, and a pending array is evaluated. The bytes are
// the elements in column-major order; more than the elements hold would land
// in memory that other arrays or the memory manager own, or that a strided
// array's elements leave between them: ArgumentError for position 2.
// copyArray and followUserLock (a user lock the array held on its old buffer
// moves to the new one) are the backend's.
template <typename A>
void prepareForWrite(A &arr, size_t bytes, size_t elementSize) {
    if (!arr.isOwner()) {
        arr = copyArray(arr);
        followUserLock(arr);
    }
    arr.eval();
    QL_ARG_ASSERT(2, bytes <= static_cast<size_t>(arr.elements()) * elementSize);
}

}  // namespace common
