// The spatial and separable convolution launchers of the OpenCL backend:
// the "convolve" program built per element type, output mode and BASE_DIM
// (and, in two dimensions, the filter's extents), the separable program per
// element type, direction, mode and filter length. Programs live in the
// device cache of getKernel. A batched filter is applied slice by slice:
// each slice is copied into a scratch buffer of its own taps, which the
// in-order queue reuses after the slice's launch.
#include <signal/convolve.hpp>
#include <tables/instances.hpp>

#include <Array.hpp>
#include <err_opencl.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <platform.hpp>
#include <tables/type_table.hpp>

#include <string>
#include <type_traits>

namespace opencl {

namespace kernel {

namespace {

// The two programs, each behind the tap arithmetic they share; the spatial
// one also behind the integer rule of the convolution results.
const ProgramSource kTaps{kernel_src::convolve_taps_cl, kernel_src::convolve_taps_cl_len};
const ProgramSource kRules{kernel_src::convolve_rules_h, kernel_src::convolve_rules_h_len};
const ProgramSource kSpatial{kernel_src::convolve_cl, kernel_src::convolve_cl_len};
const ProgramSource kSeparable{kernel_src::convolve_separable_cl,
                               kernel_src::convolve_separable_cl_len};

// The options every convolution program shares: the output, input and
// accumulation types (the spatial programs read and write one type T), the
// complex product, the conversions of staged values and of finished sums,
// the output mode.
template <typename T, typename aT, typename Ti = T>
BuildOptions convolveOptions(bool expand) {
    BuildOptions opts;
    opts.define("T", typeName<T>()).define("accType", typeName<aT>());
    if constexpr (!std::is_same<Ti, T>::value) opts.define("Ti", typeName<Ti>());
    opts.define("CPLX", isComplexType<T>() ? "1" : "0");
    opts.define("CONVERT_ACC", std::is_integral<Ti>::value ? "convert_float" : "");
    if constexpr (std::is_integral<T>::value) {
        opts.define("STORE", std::string("convert_") + typeName<T>() + "_sat_rtz");
        opts.define("INTEGER_OUT");
    }
    opts.define("EXPAND", expand ? "1" : "0");
    if (isDoubleType<T>() || isDoubleType<Ti>()) opts.define("USE_DOUBLE");
    return opts;
}

size_t groupsOf(dim_t n, size_t size) { return size_t((n + dim_t(size) - 1) / dim_t(size)); }

// Output batches along dim k one launch covers: all for an unbatched filter,
// one for a batched one, placed by the slice's steps.
size_t batchesOf(const Param &out, int k, ConvolveBatchKind kind) {
    const bool oneBatch = kind == CONVOLVE_BATCH_KERNEL || kind == CONVOLVE_BATCH_SAME;
    return oneBatch ? 1 : size_t(out.info.dims[k]);
}

// A record over the taps of one filter slice.
struct Slice {
    Param taps;
    int o[3];
    int s[3];
};

// Walks the filter slices (dims baseDim to 3, the last outermost) and calls
// launchSlice for each. A filter of one slice is passed as it is; the
// slices of a batched one are copied, each in turn, into one scratch buffer
// (the queue runs the copy of a slice after the launch of the one before).
template <typename aT, typename Launch>
void forEachSlice(const Param &filter, ConvolveBatchKind kind, int baseDim, Launch launchSlice) {
    const dim_t *fd = filter.info.dims;
    const ql::dim4 fdims(fd[0], fd[1], fd[2], fd[3]);
    const dim_t taps = convplan::tapsPerSlice(baseDim, fdims);
    const dim_t slices = convplan::filterSlices(baseDim, fdims);
    const bool moveOutput = kind == CONVOLVE_BATCH_KERNEL || kind == CONVOLVE_BATCH_SAME;
    const bool moveSignal = kind == CONVOLVE_BATCH_SAME;
    Array<aT> scratch = emptyArray<aT>(ql::dim4(slices > 1 ? taps : 1, 1, 1, 1));
    Param slice = slices > 1 ? Param(scratch) : filter;
    slice.info.dims[0] = fd[0];
    slice.info.dims[1] = baseDim >= 2 ? fd[1] : 1;
    slice.info.dims[2] = baseDim >= 3 ? fd[2] : 1;
    slice.info.dims[3] = 1;
    dim_t index = 0;
    for (dim_t i3 = 0; i3 < fd[3]; i3++)
        for (dim_t i2 = 0; i2 < (baseDim <= 2 ? fd[2] : 1); i2++)
            for (dim_t i1 = 0; i1 < (baseDim == 1 ? fd[1] : 1); i1++, index++) {
                if (slices > 1) {
                    QL_CL_GUARD(activeQueue().enqueueCopyBuffer(
                        *filter.data, *slice.data,
                        size_t(filter.info.offset + index * taps) * sizeof(aT), 0,
                        size_t(taps) * sizeof(aT)));
                }
                const int at[3] = {int(i1), int(i2), int(i3)};
                Slice s{slice, {0, 0, 0}, {0, 0, 0}};
                for (int d = 0; d < 3; d++) {
                    s.o[d] = moveOutput ? at[d] : 0;
                    s.s[d] = moveSignal ? at[d] : 0;
                }
                launchSlice(s);
            }
}

template <typename T, typename aT>
void convolve1d(Param out, const Param signal, const Param filter, ConvolveBatchKind kind,
                bool expand) {
    BuildOptions opts = convolveOptions<T, aT>(expand);
    opts.define("BASE_DIM", "1");
    cl::Kernel kern = getKernel("convolve", {kRules, kTaps, kSpatial}, "convolve", opts);
    const int fLen = int(filter.info.dims[0]);
    const size_t local = 256;
    const size_t nBBS0 = groupsOf(out.info.dims[0], local);
    const size_t b1 = batchesOf(out, 1, kind), b2 = batchesOf(out, 2, kind),
                 b3 = batchesOf(out, 3, kind);
    const cl::LocalSpaceArg tile = cl::Local((local + 2 * size_t(fLen - 1)) * sizeof(T));
    forEachSlice<aT>(filter, kind, 1, [&](const Slice &s) {
        launch(kern, cl::NDRange(nBBS0 * b1 * local, b2 * b3), cl::NDRange(local, 1), out, signal,
               tile, *s.taps.data, s.taps.info, int(nBBS0), int(b2), s.o[0], s.o[1], s.o[2], s.s[0],
               s.s[1], s.s[2]);
    });
}

template <typename T, typename aT>
void convolve2d(Param out, const Param signal, const Param filter, ConvolveBatchKind kind,
                bool expand) {
    const dim_t f0 = filter.info.dims[0], f1 = filter.info.dims[1];
    BuildOptions opts = convolveOptions<T, aT>(expand);
    opts.define("BASE_DIM", "2")
        .define("FLEN0", std::to_string(f0))
        .define("FLEN1", std::to_string(f1))
        .define("C_SIZE", std::to_string(4 * (f0 + 7) * (f1 + 7)));
    if (cpuKernelForms()) {
        cl::Kernel lines = getKernel("convolve", {kRules, kTaps, kSpatial}, "convolveLines", opts);
        constexpr size_t group = 8;
        const cl::NDRange rows(groupsOf(out.info.dims[1], group) * group, batchesOf(out, 2, kind),
                               batchesOf(out, 3, kind));
        forEachSlice<aT>(filter, kind, 2, [&](const Slice &s) {
            launch(lines, rows, cl::NDRange(group, 1, 1), out, signal, *s.taps.data, s.taps.info,
                   s.o[1], s.o[2], s.s[1], s.s[2]);
        });
        return;
    }
    cl::Kernel kern = getKernel("convolve", {kRules, kTaps, kSpatial}, "convolve", opts);
    const size_t local = 16;
    const size_t nBBS0 = groupsOf(out.info.dims[0], local),
                 nBBS1 = groupsOf(out.info.dims[1], local);
    const cl::NDRange global(nBBS0 * batchesOf(out, 2, kind) * local,
                             nBBS1 * batchesOf(out, 3, kind) * local);
    forEachSlice<aT>(filter, kind, 2, [&](const Slice &s) {
        launch(kern, global, cl::NDRange(local, local), out, signal, *s.taps.data, s.taps.info,
               int(nBBS0), int(nBBS1), s.o[1], s.o[2], s.s[1], s.s[2]);
    });
}

template <typename T, typename aT>
void convolve3d(Param out, const Param signal, const Param filter, ConvolveBatchKind kind,
                bool expand) {
    BuildOptions opts = convolveOptions<T, aT>(expand);
    opts.define("BASE_DIM", "3");
    cl::Kernel kern = getKernel("convolve", {kRules, kTaps, kSpatial}, "convolve", opts);
    const dim_t *fd = filter.info.dims;
    const size_t tileBytes =
        size_t((8 + 2 * (fd[0] - 1)) * (8 + 2 * (fd[1] - 1)) * (4 + 2 * (fd[2] - 1))) * sizeof(T);
    const cl::LocalSpaceArg tile = cl::Local(tileBytes);
    const size_t nBBS0 = groupsOf(out.info.dims[0], 8);
    const cl::NDRange global(nBBS0 * batchesOf(out, 3, kind) * 8, groupsOf(out.info.dims[1], 8) * 8,
                             groupsOf(out.info.dims[2], 4) * 4);
    forEachSlice<aT>(filter, kind, 3, [&](const Slice &s) {
        launch(kern, global, cl::NDRange(8, 8, 4), out, signal, tile, *s.taps.data, s.taps.info,
               int(nBBS0), 1, 0, 0, s.o[2], 0, 0, s.s[2]);
    });
}

}  // namespace

const char *convolveBackendName() { return "OpenCL"; }

template <typename T, typename aT>
void convolve_nd(Param out, const Param signal, const Param filter, ConvolveBatchKind kind,
                 int baseDim, bool expand) {
    switch (baseDim) {
        case 1:
            return convolve1d<T, aT>(out, signal, filter, kind, expand);
        case 2:
            return convolve2d<T, aT>(out, signal, filter, kind, expand);
        default:
            return convolve3d<T, aT>(out, signal, filter, kind, expand);
    }
}

template <typename To, typename Ti, typename aT>
void convolve_separable(Param out, const Param signal, const Param filter, int convDim,
                        bool expand) {
    const dim_t *fd = filter.info.dims;
    const dim_t len = fd[0] * fd[1] * fd[2] * fd[3];
    if (!convplan::separableLengthFits(len)) QL_SUPPORT_ERROR("OpenCL");
    BuildOptions opts = convolveOptions<To, aT, Ti>(expand);
    opts.define("CONV_DIM", std::to_string(convDim))
        .define("FLEN", std::to_string(len))
        .define("LOCAL_MEM_SIZE", std::to_string(32 * (len + 7)));
    Param taps = filter;
    if (cpuKernelForms()) {
        cl::Kernel lines = getKernel("convsep", {kTaps, kSeparable}, "convolveLines", opts);
        constexpr size_t group = 8;
        launch(lines,
               cl::NDRange(groupsOf(out.info.dims[1], group) * group,
                           size_t(signal.info.dims[2] * signal.info.dims[3])),
               cl::NDRange(group, 1), out, signal, *taps.data);
        return;
    }
    cl::Kernel kern = getKernel("convsep", {kTaps, kSeparable}, "convolve", opts);
    const size_t local = 16;
    const size_t nBBS0 = groupsOf(out.info.dims[0], local),
                 nBBS1 = groupsOf(out.info.dims[1], local);
    const cl::NDRange global(nBBS0 * size_t(signal.info.dims[2]) * local,
                             nBBS1 * size_t(signal.info.dims[3]) * local);
    launch(kern, global, cl::NDRange(local, local), out, signal, *taps.data, int(nBBS0),
           int(nBBS1));
}

QL_CONVOLVE_INSTANCES(convolve_nd)
QL_CONVOLVE_SEPARABLE_INSTANCES

}  // namespace kernel
}  // namespace opencl
