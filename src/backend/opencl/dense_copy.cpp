/*
 * Duplicates arrays into dense buffers and reads them back to the host. A linear source moves with
 * one buffer copy; other layouts go through the copyStrided kernel, and copyData calls copyArray
 * to gather such a source before reading it. Arrays without elements return before a copy or read
 * is enqueued.
 */
#include "copy.hpp"

#include "err_opencl.hpp"
#include "kernel/launch.hpp"
#include "platform.hpp"

namespace opencl {

namespace kernel_src {
extern const char copy_strided_cl[];
extern const size_t copy_strided_cl_len;
}  // namespace kernel_src

namespace {

constexpr size_t kGroupSize = 256;

template <typename T>
void stridedCopy(Param out, Param in, dim_t elements) {
    static const kernel::ProgramSource src{kernel_src::copy_strided_cl,
                                           kernel_src::copy_strided_cl_len};
    cl::Kernel kern = kernel::getKernel("copyStrided", {src}, "copyStrided",
                                        kernel::BuildOptions().type<T>());
    // OpenCL 1.2 needs a global size divisible by the group size, so the count is rounded up: 257
    // elements give 2 groups, 512 work items.
    const size_t groups = (static_cast<size_t>(elements) + kGroupSize - 1) / kGroupSize;
    kernel::launch(kern, cl::NDRange(groups * kGroupSize), cl::NDRange(kGroupSize), out, in);
}

}  // namespace

template <typename T>
Array<T> copyArray(const Array<T> &src) {
    Array<T> out = emptyArray<T>(src.dims());
    const dim_t elements = src.elements();
    if (elements == 0) return out;
    const Param in = src;
    if (src.isLinear()) {
        // The record's offset counts elements while OpenCL takes bytes; the copy lands at the
        // start of out's buffer.
        QL_CL_GUARD(activeQueue().enqueueCopyBuffer(*in.data, *out.get(),
                                                    static_cast<size_t>(in.info.offset) * sizeof(T),
                                                    0, static_cast<size_t>(elements) * sizeof(T)));
    } else {
        stridedCopy<T>(out, in, elements);
    }
    return out;
}

template <typename T>
void copyData(T *dst, const Array<T> &src) {
    const dim_t elements = src.elements();
    if (elements == 0) return;
    // Held in a local because the record made from it does not own the buffer, which must outlast
    // the blocking read.
    const Array<T> dense = src.isLinear() ? src : copyArray(src);
    const Param p = dense;
    QL_CL_GUARD(activeQueue().enqueueReadBuffer(*p.data, CL_TRUE,
                                                static_cast<size_t>(p.info.offset) * sizeof(T),
                                                static_cast<size_t>(elements) * sizeof(T), dst));
}

#define QL_INSTANTIATE_COPY(T)                              \
    template Array<T> copyArray<T>(const Array<T> &);       \
    template void copyData<T>(T *, const Array<T> &);
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_COPY)
#undef QL_INSTANTIATE_COPY

}  // namespace opencl
