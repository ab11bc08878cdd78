// Definitions of the copies that go through the converting copy kernel:
// copying into an existing array or view (with a plain buffer copy for dense
// same-type arrays), padded or cropped converting copies, and scaling in
// place. Complex to real pairs are refused. Nothing is enqueued for arrays
// without elements. Included only by the units that instantiate the type
// pairs, which are spread over several units to build in parallel.
#pragma once

#include "copy.hpp"
#include <tables/instances.hpp>

#include "err_opencl.hpp"
#include "jit/jit_api.hpp"
#include "kernel/copy.hpp"
#include "platform.hpp"

#include <core/err_common.hpp>
#include <write_sources.hpp>

namespace opencl {

namespace copy_impl {

// The record of a source without elements: it has no buffer, and the kernel
// reads none of it because the target region is empty.
inline Param emptySource(const common::ArrayInfo &info) {
    Param p{nullptr, {}, {}};
    for (int k = 0; k < 4; k++) {
        p.info.dims[k] = info.dims()[k];
        p.info.strides[k] = info.strides()[k];
    }
    p.info.offset = 0;
    return p;
}

// One launch of the converting copy; the extents mode is chosen by comparing
// the source's dims with the destination's.
template <typename inType, typename outType>
void convertingCopy(Param dst, const Array<inType> &in, outType default_value, double factor) {
    const int ndims = static_cast<int>(in.ndims());
    const Param src = in.elements() == 0 ? emptySource(in) : static_cast<Param>(in);
    const ql::dim4 dstDims(dst.info.dims[0], dst.info.dims[1], dst.info.dims[2], dst.info.dims[3]);
    if (in.dims() == dstDims)
        kernel::copy<inType, outType, true>(dst, src, ndims, default_value, factor);
    else
        kernel::copy<inType, outType, false>(dst, src, ndims, default_value, factor);
}

template <typename T>
bool bufferCopyApplies(const Array<T> &out, const Array<T> &in) {
    return out.isLinear() && in.isLinear() && out.elements() == in.elements();
}

}  // namespace copy_impl

// The general form converts element by element through the kernel.
template <typename inType, typename outType>
struct copyWrapper {
    void operator()(Array<outType> &out, const Array<inType> &in) const {
        const Param dst = out;
        copy_impl::convertingCopy(dst, in, scalar<outType>(0.0), 1.0);
    }
};

// The same-type form evaluates a pending source of the destination's extents
// straight into it where that is safe, and copies dense arrays of equal
// element count with one buffer copy, in flat order. A source that overlaps the destination in the
// same buffer is first copied out, so no element is overwritten before it is
// read.
template <typename T>
struct copyWrapper<T, T> {
    void operator()(Array<T> &out, const Array<T> &in) const {
        if (common::evaluatesInto(out, in)) {
            Param dst = out;
            evalNodes(dst, in.expressionNode().get());
            return;
        }
        // An array copied onto its own elements keeps them.
        if (common::overlaps(out, in) && common::sameLayout(out, in)) return;
        const Array<T> source = readBeforeWriting(out, in, ReadsAt::otherPositions);
        if (!copy_impl::bufferCopyApplies(out, source)) {
            const Param dst = out;
            copy_impl::convertingCopy(dst, source, scalar<T>(0.0), 1.0);
            return;
        }
        const size_t to = static_cast<size_t>(out.getOffset()) * sizeof(T);
        const size_t from = static_cast<size_t>(source.getOffset()) * sizeof(T);
        const size_t bytes = static_cast<size_t>(source.elements()) * sizeof(T);
        cl::Buffer *dst = out.get();
        cl::Buffer *src = source.get();
        QL_CL_GUARD(activeQueue().enqueueCopyBuffer(*src, *dst, from, to, bytes));
    }
};

template <typename inType, typename outType>
void copyArray(Array<outType> &out, const Array<inType> &in) {
    if constexpr (isComplexType<inType>() && !isComplexType<outType>()) {
        QL_SUPPORT_ERROR("OpenCL");
    } else {
        if (out.elements() == 0 || in.elements() == 0) return;
        copyWrapper<inType, outType>()(out, in);
    }
}

template <typename inType, typename outType>
Array<outType> padArray(const Array<inType> &in, const ql::dim4 &dims, outType default_value,
                        double factor) {
    if constexpr (isComplexType<inType>() && !isComplexType<outType>()) {
        QL_SUPPORT_ERROR("OpenCL");
    } else {
        Array<outType> out = emptyArray<outType>(dims);
        if (out.elements() == 0) return out;
        copy_impl::convertingCopy(static_cast<Param>(out), in, default_value, factor);
        return out;
    }
}

template <typename T>
void scaleArrayInPlace(Array<T> &arr, double factor) {
    if (arr.elements() == 0) return;
    const Param src = arr;
    const Param dst = arr;
    kernel::copy<T, T, true>(dst, src, static_cast<int>(arr.ndims()), scalar<T>(0.0), factor);
}

// Instantiates the copies from input type code IN to each of the twelve.
#define QL_INSTANTIATE_COPIES_FROM(IN)                         \
    QL_INSTANCES_AFTER(copyArray, IN, QL_CODES(QL_TYPE_TABLE)) \
    QL_INSTANCES_AFTER(padArray, IN, QL_CODES(QL_TYPE_TABLE))

}  // namespace opencl
