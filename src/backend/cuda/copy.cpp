// Same-type copies of CUDA arrays: packed copies, reads into host memory,
// in-place scaling and the same-type copy into an existing array.
#include <copy.hpp>
#include <tables/instances.hpp>

#include <copy_convert.hpp>
#include <err_cuda.hpp>
#include <jit/jit.hpp>
#include <kernel/memcopy.hpp>
#include <platform.hpp>

namespace cuda {

template <typename T>
Array<T> copyArray(const Array<T> &in) {
    Array<T> out = emptyArray<T>(in.dims());
    // Taking the input's address evaluates a pending input.
    const T *src = in.get();
    if (in.elements() == 0) return out;
    if (in.isLinear()) {
        QL_CUDA_CHECK(cudaMemcpyAsync(out.get(), src, in.elements() * sizeof(T),
                                      cudaMemcpyDeviceToDevice, deviceStream(activeDeviceIndex())));
    } else {
        kernel::memcopy<T>(out.get(), out.strides().get(), src, in.dims().get(), in.strides().get(),
                           static_cast<unsigned>(in.ndims()));
    }
    return out;
}

template <typename T>
void copyData(T *data, const Array<T> &in) {
    in.eval();
    if (in.elements() == 0) return;
    // Anything but a dense array, a strided vector included, is packed on the
    // device first, so the read is one contiguous block.
    Array<T> source = in.isLinear() ? in : copyArray<T>(in);
    QL_CUDA_CHECK(
        cudaMemcpy(data, source.get(), in.elements() * sizeof(T), cudaMemcpyDeviceToHost));
}

template <typename T>
void scaleArrayInPlace(Array<T> &in, double factor) {
    // Each element is read and written by one thread, so input and output
    // may be the same elements.
    const CParam<T> src = in;
    const Param<T> dst = in;
    kernel::copy<T, T>(dst, src, static_cast<int>(in.ndims()), scalar<T>(0.0), factor);
}

template <typename T>
void copyWrapper<T, T>::operator()(Array<T> &out, const Array<T> &in) {
    if (common::evaluatesInto(out, in)) {
        Param<T> dst = out;
        evalNodes<T>(dst, in.expressionNode().get());
        return;
    }
    in.eval();
    const Array<T> source = detachFrom(out, in);
    if (!(out.isLinear() && source.isLinear() && out.elements() == source.elements())) {
        copyThroughKernel(out, source);
        return;
    }
    const T *src = source.get();
    T *dst = out.get();
    if (source.elements() == 0) return;
    QL_CUDA_CHECK(cudaMemcpyAsync(dst, src, source.elements() * sizeof(T), cudaMemcpyDeviceToDevice,
                                  deviceStream(activeDeviceIndex())));
}

#define QL_COPY_SAME_ARGS_(D) TypeOf<D>, TypeOf<D>
QL_INSTANCES(copyArray, QL_TYPE_TABLE)
QL_INSTANCES(copyData, QL_TYPE_TABLE)
QL_INSTANCES(scaleArrayInPlace, QL_TYPE_TABLE)
QL_CLASS_INSTANCES_ARGS(copyWrapper, QL_COPY_SAME_ARGS_, QL_TYPE_TABLE)
#undef QL_COPY_SAME_ARGS_

}  // namespace cuda
