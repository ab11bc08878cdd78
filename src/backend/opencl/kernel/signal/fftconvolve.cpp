// The launchers of the packed frequency-domain convolution of the OpenCL
// backend: the "fftconvolve" program built per element type and stage
// (packing, product, reordering, the twiddles of the four-step road), kept
// in the device cache of getKernel. One work-item per element written, in
// work-groups of 256. Also the four-step road of a single long row.
#include <kernel/signal/fftconvolve.hpp>
#include <signal/fftconvolve.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <signal/fftconvolve_plan.hpp>
#include <tables/type_table.hpp>

#include <signal/fft.hpp>

#include <atomic>
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

namespace opencl {

namespace kernel {

namespace {

constexpr size_t kLocal = 256;

cl::NDRange elementsRange(dim_t n) {
    return cl::NDRange(size_t((n + dim_t(kLocal) - 1) / dim_t(kLocal)) * kLocal);
}

dim_t elementsOf(const Param &p) {
    return p.info.dims[0] * p.info.dims[1] * p.info.dims[2] * p.info.dims[3];
}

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

template <typename T, typename C>
void packSignalHelper(Param sigPacked, const Param signal) {
    BuildOptions opts = complexOptions<C>("PACK_DATA");
    opts.define("T", typeName<T>());
    const dim_t half = convplan::packedHalf(signal.info.dims[0]);
    const dim_t ns = elementsOf(sigPacked);
    launch(fftconvolveKernel("pack_data", opts), elementsRange(ns), cl::NDRange(kLocal), sigPacked,
           signal, half, ns);
}

template <typename C>
void spreadFilterHelper(Param filterPacked, const Param filter, const Param twiddles,
                        int rowShift) {
    const BuildOptions opts = complexOptions<C>("FOUR_STEP");
    const dim_t n = elementsOf(filterPacked);
    launch(fftconvolveKernel("spread_filter", opts), elementsRange(n), cl::NDRange(kLocal),
           filterPacked, filter, twiddles, cl_int(rowShift), n);
}

template <typename C>
void twiddleHelper(Param packed, const Param twiddles, int rowShift, bool inverse) {
    const BuildOptions opts = complexOptions<C>("FOUR_STEP");
    const dim_t n = elementsOf(packed);
    launch(fftconvolveKernel("twiddle_columns", opts), elementsRange(n), cl::NDRange(kLocal),
           packed, twiddles, cl_int(rowShift), cl_int(inverse ? 1 : 0), n);
}

}  // namespace

template <typename T, typename C>
void packDataHelper(Param sigPacked, Param filterPacked, const Param signal, const Param filter) {
    packSignalHelper<T, C>(sigPacked, signal);
    BuildOptions opts = complexOptions<C>("PACK_DATA");
    opts.define("T", typeName<T>());
    const dim_t nf = elementsOf(filterPacked);
    launch(fftconvolveKernel("pad_array", opts), elementsRange(nf), cl::NDRange(kLocal),
           filterPacked, filter, nf);
}

template <typename C>
void complexMultiplyHelper(Param sigPacked, Param filterPacked, ConvolveBatchKind kind) {
    const BuildOptions opts = complexOptions<C>("COMPLEX_MULTIPLY");
    const dim_t ns = elementsOf(sigPacked), nf = elementsOf(filterPacked);
    const dim_t n = ns > nf ? ns : nf;
    const Param &out = kind == CONVOLVE_BATCH_KERNEL ? filterPacked : sigPacked;
    launch(fftconvolveKernel("complex_multiply", opts), elementsRange(n), cl::NDRange(kLocal), out,
           sigPacked, filterPacked, ns, nf, n);
}

template <typename T, typename C>
void reorderOutputHelper(Param out, const Param packed, const ReorderShape &shape, int baseDim) {
    using R = FftConvolveReal<T>;
    const BuildOptions opts = storeOptions<T, C>("REORDER_OUTPUT");
    dim_t points = 1;
    for (int i = 0; i < baseDim; i++) points *= packed.info.dims[i];
    const dim_t n = elementsOf(out);
    launch(fftconvolveKernel("reorder_output", opts), elementsRange(n), cl::NDRange(kLocal), out,
           packed, shape.signal0, shape.filter0, shape.start[0], shape.start[1], shape.start[2],
           convplan::packedHalf(shape.signal0), static_cast<R>(points), n);
}

template <typename T>
void storeIntegersHelper(Param out, const Param in) {
    const BuildOptions opts = storeOptions<T, FftConvolveComplex<T>>("STORE_INTEGERS");
    const dim_t n = elementsOf(out);
    launch(fftconvolveKernel("store_integers", opts), elementsRange(n), cl::NDRange(kLocal), out,
           in, n);
}

}  // namespace kernel

namespace {

// The packed length from which a single row takes the four-step road: below
// it the library transforms a row in one pass of its own; above it its
// transform takes several passes with transposes between them.
std::atomic<dim_t> fourStepPoints{dim_t(1) << 16};

// The twiddle table of a four-step transform of points = rowLen * rows: W^j
// for j < rowLen, then W^(i rowLen) for i < rows, W = exp(-2 pi i / points),
// each computed in double and rounded once to C's parts. W^m is then the
// product of entry rowLen + m / rowLen and entry m % rowLen.
template <typename C>
Array<C> twiddleTable(dim_t rowLen, dim_t rows) {
    using R = std::conditional_t<isDoubleType<C>(), double, float>;
    const dim_t points = rowLen * rows;
    std::vector<C> w(size_t(rowLen + rows));
    const auto entry = [points](dim_t m) {
        const double angle = -2.0 * 3.14159265358979323846 * double(m) / double(points);
        C v;
        v.s[0] = static_cast<R>(std::cos(angle));
        v.s[1] = static_cast<R>(std::sin(angle));
        return v;
    };
    for (dim_t j = 0; j < rowLen; j++) w[size_t(j)] = entry(j);
    for (dim_t i = 0; i < rows; i++) w[size_t(rowLen + i)] = entry(i * rowLen);
    return Array<C>(ql::dim4(rowLen + rows, 1, 1, 1), w.data());
}

// The batched transforms of length `length` over a dense single row of
// points elements: `stride` apart within a transform, `distance` apart
// between them.
template <typename C>
fft::Plan stridedPlan(dim_t points, dim_t length, dim_t stride, dim_t distance) {
    const ql::dim4 lengths(length, points / length, 1, 1);
    const fftplan::Geometry g{lengths, ql::dim4(stride, distance, points, points)};
    return fft::plan(
        fft::Transform{fftplan::Kind::ComplexToComplex, isDoubleType<C>(), 1, lengths, g, g});
}

}  // namespace

// The four-step transform of a row of points = rowLen * rows (index n = n1 +
// rowLen n2): transforms of length rows down the columns (stride rowLen),
// the twiddles W^(n1 k2), then transforms of length rowLen along the rows.
// Its spectrum lies transposed (X[k2 + rows k1] at k1 + rowLen k2), which the
// product does not mind, and the inverse undoes the three steps in reverse
// order, so no pass transposes. The filter's column transforms and twiddles
// are one kernel, as only its first taps are nonzero.
template <typename T, typename C>
bool longRowProduct(Array<C> &sigPacked, Array<C> &filterPacked, const Array<T> &signal,
                    const Array<FftConvolveReal<T>> &filter) {
    const dim_t points = sigPacked.dims()[0];
    if (points < fourStepPoints.load() || sigPacked.elements() != points ||
        filterPacked.elements() != points || (points & (points - 1)) != 0)
        return false;
    int rowShift = 0;
    while ((dim_t(1) << (2 * rowShift)) < points) rowShift++;
    const dim_t rowLen = dim_t(1) << rowShift;
    const dim_t rows = points / rowLen;
    const Array<C> twiddles = twiddleTable<C>(rowLen, rows);
    const fft::Plan columns = stridedPlan<C>(points, rows, rowLen, 1);
    const fft::Plan rowPlan = stridedPlan<C>(points, rowLen, 1, rowLen);
    {
        const InParam<T> signalParam = signal;
        const InParam<FftConvolveReal<T>> filterParam = filter;
        kernel::packSignalHelper<T, C>(sigPacked, signalParam);
        kernel::spreadFilterHelper<C>(filterPacked, filterParam, twiddles, rowShift);
    }
    fft::execute<C, C>(columns, sigPacked, sigPacked, true);
    kernel::twiddleHelper<C>(sigPacked, twiddles, rowShift, false);
    fft::execute<C, C>(rowPlan, sigPacked, sigPacked, true);
    fft::execute<C, C>(rowPlan, filterPacked, filterPacked, true);
    kernel::complexMultiplyHelper<C>(sigPacked, filterPacked, CONVOLVE_BATCH_NONE);
    fft::execute<C, C>(rowPlan, sigPacked, sigPacked, false);
    kernel::twiddleHelper<C>(sigPacked, twiddles, rowShift, true);
    fft::execute<C, C>(columns, sigPacked, sigPacked, false);
    return true;
}

QL_FFTCONVOLVE_HELPER_INSTANCES(longRowProduct)

namespace kernel {

dim_t setFourStepPointsForTesting(dim_t points) { return fourStepPoints.exchange(points); }

QL_FFTCONVOLVE_HELPER_INSTANCES(packDataHelper)
QL_FFTCONVOLVE_HELPER_INSTANCES(reorderOutputHelper)
QL_FFTCONVOLVE_INTEGER_INSTANCES(storeIntegersHelper)

template void complexMultiplyHelper<cfloat>(Param, Param, ConvolveBatchKind);
template void complexMultiplyHelper<cdouble>(Param, Param, ConvolveBatchKind);

}  // namespace kernel
}  // namespace opencl
