// The launchers of the packed frequency-domain convolution of the OpenCL
// backend: the "fftconvolve" program built per element type and stage
// (packing, product, reordering), kept in the device cache of getKernel.
// One work-item per element written, in work-groups of 256.
#include <signal/fftconvolve.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <signal/fftconvolve_plan.hpp>
#include <tables/type_table.hpp>

#include <string>
#include <type_traits>

namespace opencl {

namespace kernel {

namespace {

constexpr size_t kLocal = 256;

// The smallest multiple of kLocal that covers n: 256 stays 256, 300 becomes 512. Each launch
// passes the exact count as its last argument, since the range may run past it.
cl::NDRange elementsRange(dim_t n) {
    return cl::NDRange(size_t((n + dim_t(kLocal) - 1) / dim_t(kLocal)) * kLocal);
}

dim_t elementsOf(const Param &p) {
    return p.info.dims[0] * p.info.dims[1] * p.info.dims[2] * p.info.dims[3];
}

// The stage name becomes a macro, so each stage is a separate build of one source. R is the real
// type that goes with C.
template <typename C>
BuildOptions complexOptions(const char *stage) {
    BuildOptions opts;
    opts.define(stage);
    opts.define("C", typeName<C>()).define("R", isDoubleType<C>() ? "double" : "float");
    if (isDoubleType<C>()) opts.define("USE_DOUBLE");
    return opts;
}

// The options of a stage that writes T: its type and, for integer and b8
// T, the saturating conversion of a truncated result.
template <typename T, typename C>
BuildOptions storeOptions(const char *stage) {
    BuildOptions opts = complexOptions<C>(stage);
    opts.define("T", typeName<T>());
    // Only integral types define STORE; for the others the macro is left undefined.
    if constexpr (std::is_integral<T>::value)
        opts.define("STORE", std::string("convert_") + typeName<T>() + "_sat");
    return opts;
}

cl::Kernel fftconvolveKernel(const char *name, const BuildOptions &opts) {
    static const ProgramSource source{kernel_src::fftconvolve_cl, kernel_src::fftconvolve_cl_len};
    static const ProgramSource coords{kernel_src::coords_rules_h, kernel_src::coords_rules_h_len};
    static const ProgramSource rules{kernel_src::convolve_rules_h,
                                     kernel_src::convolve_rules_h_len};
    return getKernel("fftconvolve", {coords, rules, source}, name, opts);
}

}  // namespace

// Fills the two packed buffers in separate launches, each sized by its destination rather than its
// source, so the padding is covered too. Both kernels come from the PACK_DATA build.
template <typename T, typename C>
void packDataHelper(Param sigPacked, Param filterPacked, const Param signal, const Param filter) {
    BuildOptions opts = complexOptions<C>("PACK_DATA");
    opts.define("T", typeName<T>());
    // Taken from the signal's own first extent, not the packed one. reorderOutputHelper derives
    // the same value from shape.signal0, so the two extents must agree.
    const dim_t half = convplan::packedHalf(signal.info.dims[0]);
    const dim_t ns = elementsOf(sigPacked), nf = elementsOf(filterPacked);
    launch(fftconvolveKernel("pack_data", opts), elementsRange(ns), cl::NDRange(kLocal), sigPacked,
           signal, half, ns);
    launch(fftconvolveKernel("pad_array", opts), elementsRange(nf), cl::NDRange(kLocal),
           filterPacked, filter, nf);
}

// Works in place: the product overwrites one of its two operands, and the caller has to go on with
// that buffer.
template <typename C>
void complexMultiplyHelper(Param sigPacked, Param filterPacked, ConvolveBatchKind kind) {
    const BuildOptions opts = complexOptions<C>("COMPLEX_MULTIPLY");
    const dim_t ns = elementsOf(sigPacked), nf = elementsOf(filterPacked);
    // The launch covers the larger operand. With ns = 4096, nf = 12288 and CONVOLVE_BATCH_KERNEL,
    // n is 12288 and filterPacked receives the product; the buffer chosen below must therefore
    // hold n elements.
    const dim_t n = ns > nf ? ns : nf;
    const Param &out = kind == CONVOLVE_BATCH_KERNEL ? filterPacked : sigPacked;
    launch(fftconvolveKernel("complex_multiply", opts), elementsRange(n), cl::NDRange(kLocal), out,
           sigPacked, filterPacked, ns, nf, n);
}

template <typename T, typename C>
void reorderOutputHelper(Param out, const Param packed, const ReorderShape &shape, int baseDim) {
    using R = FftConvolveReal<T>;
    const BuildOptions opts = storeOptions<T, C>("REORDER_OUTPUT");
    // The size of one transform, batches excluded: a packed array of 64x32x5 with baseDim 2 gives
    // 64 * 32 = 2048. It is handed to the kernel as a real number.
    dim_t points = 1;
    for (int i = 0; i < baseDim; i++) points *= packed.info.dims[i];
    const dim_t n = elementsOf(out);
    launch(fftconvolveKernel("reorder_output", opts), elementsRange(n), cl::NDRange(kLocal), out,
           packed, shape.signal0, shape.filter0, shape.start[0], shape.start[1], shape.start[2],
           convplan::packedHalf(shape.signal0), static_cast<R>(points), n);
}

template <typename T>
void storeIntegersHelper(Param out, const Param in) {
    // No complex type is passed in here, so the one paired with T supplies the C and R macros that
    // the shared options define.
    const BuildOptions opts = storeOptions<T, FftConvolveComplex<T>>("STORE_INTEGERS");
    const dim_t n = elementsOf(out);
    launch(fftconvolveKernel("store_integers", opts), elementsRange(n), cl::NDRange(kLocal), out,
           in, n);
}

QL_FFTCONVOLVE_HELPER_INSTANCES(packDataHelper)
QL_FFTCONVOLVE_HELPER_INSTANCES(reorderOutputHelper)
QL_FFTCONVOLVE_INTEGER_INSTANCES(storeIntegersHelper)

template void complexMultiplyHelper<cfloat>(Param, Param, ConvolveBatchKind);
template void complexMultiplyHelper<cdouble>(Param, Param, ConvolveBatchKind);

}  // namespace kernel
}  // namespace opencl
