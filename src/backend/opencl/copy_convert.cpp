// Copies that go through the converting copy kernel: copying into an existing
// array or view (with a plain buffer copy for dense same-type arrays), padded
// or cropped converting copies, and scaling in place. Complex to real pairs
// are refused. Nothing is enqueued for arrays without elements.
#include "copy.hpp"

#include "err_opencl.hpp"
#include "kernel/copy.hpp"
#include "platform.hpp"

#include <err_common.hpp>

#include <algorithm>

namespace opencl {

namespace {

// Lowest and highest buffer element that a non-empty array touches.
struct ElementSpan {
    dim_t lo, hi;
};

ElementSpan elementSpan(const ArrayInfo &info) {
    ElementSpan span{info.getOffset(), info.getOffset()};
    for (int k = 0; k < 4; k++) {
        const dim_t reach = (info.dims()[k] - 1) * info.strides()[k];
        (reach < 0 ? span.lo : span.hi) += reach;
    }
    return span;
}

bool sameLayout(const ArrayInfo &a, const ArrayInfo &b) {
    return a.getOffset() == b.getOffset() && a.dims() == b.dims() && a.strides() == b.strides();
}

// Whether writing out could change elements of in before they are read: both
// views of one buffer with intersecting element ranges.
template <typename T>
bool overlaps(const Array<T> &out, const Array<T> &in) {
    if (!out.isReady() || !in.isReady() || out.getData() != in.getData()) return false;
    const ElementSpan a = elementSpan(out), b = elementSpan(in);
    return a.lo <= b.hi && b.lo <= a.hi;
}

// The record of a source without elements: it has no buffer, and the kernel
// reads none of it because the target region is empty.
Param emptySource(const ArrayInfo &info) {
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

}  // namespace

// The general form converts element by element through the kernel.
template <typename inType, typename outType>
struct copyWrapper {
    void operator()(Array<outType> &out, const Array<inType> &in) const {
        const Param dst = out;
        convertingCopy(dst, in, scalar<outType>(0.0), 1.0);
    }
};

// The same-type form copies dense arrays of equal element count with one
// buffer copy, in flat order. A source that overlaps the destination in the
// same buffer is first copied out, so no element is overwritten before it is
// read.
template <typename T>
struct copyWrapper<T, T> {
    void operator()(Array<T> &out, const Array<T> &in) const {
        if (overlaps(out, in)) {
            if (sameLayout(out, in)) return;
            const Array<T> source = copyArray(in);
            (*this)(out, source);
            return;
        }
        if (!bufferCopyApplies(out, in)) {
            const Param dst = out;
            convertingCopy(dst, in, scalar<T>(0.0), 1.0);
            return;
        }
        const size_t to = static_cast<size_t>(out.getOffset()) * sizeof(T);
        const size_t from = static_cast<size_t>(in.getOffset()) * sizeof(T);
        const size_t bytes = static_cast<size_t>(in.elements()) * sizeof(T);
        cl::Buffer *dst = out.get();
        cl::Buffer *src = in.get();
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
        convertingCopy(static_cast<Param>(out), in, default_value, factor);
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

// Every ordered pair of element types, the input type (QL_COPY_IN) first.
#define QL_INSTANTIATE_PAIR(OUT)                                                               \
    template void copyArray<QL_COPY_IN, OUT>(Array<OUT> &, const Array<QL_COPY_IN> &);         \
    template Array<OUT> padArray<QL_COPY_IN, OUT>(const Array<QL_COPY_IN> &, const ql::dim4 &, \
                                                  OUT, double);
#define QL_INSTANTIATE_SCALE(T) template void scaleArrayInPlace<T>(Array<T> &, double);

QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_SCALE)
#define QL_COPY_IN char
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_PAIR)
#undef QL_COPY_IN
#define QL_COPY_IN uchar
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_PAIR)
#undef QL_COPY_IN
#define QL_COPY_IN short
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_PAIR)
#undef QL_COPY_IN
#define QL_COPY_IN ushort
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_PAIR)
#undef QL_COPY_IN
#define QL_COPY_IN int
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_PAIR)
#undef QL_COPY_IN
#define QL_COPY_IN uint
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_PAIR)
#undef QL_COPY_IN
#define QL_COPY_IN float
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_PAIR)
#undef QL_COPY_IN
#define QL_COPY_IN double
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_PAIR)
#undef QL_COPY_IN
#define QL_COPY_IN cdouble
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_PAIR)
#undef QL_COPY_IN
#define QL_COPY_IN cfloat
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_PAIR)
#undef QL_COPY_IN
#define QL_COPY_IN intl
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_PAIR)
#undef QL_COPY_IN
#define QL_COPY_IN uintl
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_PAIR)
#undef QL_COPY_IN

#undef QL_INSTANTIATE_SCALE
#undef QL_INSTANTIATE_PAIR

}  // namespace opencl
