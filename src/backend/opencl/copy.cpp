// Dense duplication of OpenCL arrays and reading them back into host memory.
// Linear arrays move with one buffer copy or read; other layouts are first
// gathered by the strided copy kernel. Arrays without elements enqueue
// nothing. OpenCL failures of the direct buffer calls become QlError like
// those of the kernel launchers.
#include "copy.hpp"
#include <tables/instances.hpp>

#include "code_loading.hpp"
#include "err_opencl.hpp"
#include "kernel/memcopy.hpp"
#include "platform.hpp"

namespace opencl {

template <typename T>
Array<T> copyArray(const Array<T> &in) {
    Array<T> out = emptyArray<T>(in.dims());
    if (in.elements() == 0) return out;
    const dim_t offset = in.getOffset();
    if (in.isLinear()) {
        const size_t bytes = static_cast<size_t>(in.elements()) * sizeof(T);
        const size_t from = static_cast<size_t>(offset) * sizeof(T);
        cl::Buffer *src = in.get();
        QL_CL_GUARD(activeQueue().enqueueCopyBuffer(*src, *out.get(), from, 0, bytes));
        return out;
    }
    in.eval();
    kernel::memcopy<T>(*out.get(), out.strides().get(), *in.get(), in.dims().get(),
                       in.strides().get(), offset, static_cast<unsigned>(in.ndims()));
    return out;
}

template <typename T>
void copyData(T *host, const Array<T> &in) {
    if (in.elements() == 0) return;
    in.eval();
    refuseWaitUnderLoaderLock();
    // A layout that is not dense is gathered first; the temporary lives until
    // the blocking read has returned.
    const Array<T> dense = in.isLinear() ? in : copyArray(in);
    const size_t from = static_cast<size_t>(dense.getOffset()) * sizeof(T);
    const size_t bytes = static_cast<size_t>(dense.elements()) * sizeof(T);
    QL_CL_GUARD(activeQueue().enqueueReadBuffer(*dense.get(), CL_TRUE, from, bytes, host));
}

QL_INSTANCES(copyArray, QL_TYPE_TABLE)
QL_INSTANCES(copyData, QL_TYPE_TABLE)

}  // namespace opencl
