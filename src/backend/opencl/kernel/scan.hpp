// The OpenCL scans: program lookups, launchers and pass drivers of the
// inclusive scan along dimension 0 (programs of scan_first.cl) and along
// dimensions 1 to 3 (scan_dim.cl), both built with the operators of
// scan_ops.cl. The plan (block shape, counts, passes) is the one both
// backends share, in scan_plan.hpp. Used by the scan family and by where.
#pragma once

#include <kernel/launch.hpp>
#include <kernel/line_bands.hpp>

#include <Array.hpp>
#include <Param.hpp>
#include <types.hpp>

#include <tables/optypes.hpp>
#include <scan.hpp>
#include <plans/scan_plan.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>

namespace opencl {

namespace kernel_src {
extern const char scan_ops_cl[];
extern const size_t scan_ops_cl_len;
extern const char scan_groups_cl[];
extern const size_t scan_groups_cl_len;
extern const char scan_first_cl[];
extern const size_t scan_first_cl_len;
extern const char scan_dim_cl[];
extern const size_t scan_dim_cl_len;
extern const char scan_lines_cl[];
extern const size_t scan_lines_cl_len;
}  // namespace kernel_src

namespace kernel {

// The build options of a scan program for (Ti, To, op); shapeOptions holds
// the block-shape macros of the dimension's source.
template <typename Ti, typename To, ql_op_t op>
std::string scanOptions(const BuildOptions &shapeOptions, bool isFinalPass) {
    constexpr bool cplx = std::is_same<To, cfloat>::value || std::is_same<To, cdouble>::value;
    BuildOptions opts = shapeOptions;
    opts.define("To", typeName<To>()).define("Ti", typeName<Ti>()).define("T", "To");
    opts.define("init", cplx ? "{0,0}" : "0");
    opts.define(op == ql_notzero_t ? "NOTZERO_OP" : "ADD_OP");
    constexpr bool cplxIn = std::is_same<Ti, cfloat>::value || std::is_same<Ti, cdouble>::value;
    opts.define("CPLX", cplx || cplxIn ? "1" : "0");
    opts.define("isFinalPass", isFinalPass ? "1" : "0");
    // Signed sums wrap through their unsigned type.
    if (op == ql_add_t && std::is_same<To, int>::value) opts.define("WRAP_T", "uint");
    if (op == ql_add_t && std::is_same<To, intl>::value) opts.define("WRAP_T", "ulong");
    // A double input (where counts any type) needs the extension as well.
    if (isDoubleType<To>() || isDoubleType<Ti>()) opts.define("USE_DOUBLE");
    return opts.str();
}

inline std::string scanKey(int dim, bool isFinalPass, const char *ti, const char *to, ql_op_t op,
                           unsigned threads) {
    return "scan_" + std::to_string(dim) + (dim == 0 ? "__" : "_") + (isFinalPass ? "1" : "0") +
           "_" + ti + "_" + to + "_" + std::to_string(int(op)) + "_" + std::to_string(threads);
}

inline ProgramSource scanOpsSource() {
    return {kernel_src::scan_ops_cl, kernel_src::scan_ops_cl_len};
}
// The work-group placement every scan-shaped kernel starts with.
inline ProgramSource scanGroupsSource() {
    return {kernel_src::scan_groups_cl, kernel_src::scan_groups_cl_len};
}

// Kernel kerIdx (0 the scan, 1 its broadcast) of the first-dimension program
// for the active device, built on first use.
template <typename Ti, typename To, ql_op_t op>
cl::Kernel getScanFirstKernels(int kerIdx, bool isFinalPass, unsigned threads_x) {
    static const ProgramSource src{kernel_src::scan_first_cl, kernel_src::scan_first_cl_len};
    BuildOptions shape;
    shape.define("DIMX", std::to_string(threads_x))
        .define("DIMY", std::to_string(common::kScanBlockThreads / threads_x))
        .define("SHARED_MEM_SIZE", std::to_string(common::kScanBlockThreads));
    return getKernel(scanKey(0, isFinalPass, typeName<Ti>(), typeName<To>(), op, threads_x),
                     {scanOpsSource(), scanGroupsSource(), src},
                     kerIdx == 0 ? "scan_first_kernel" : "bcast_first_kernel",
                     scanOptions<Ti, To, op>(shape, isFinalPass));
}

// The same for the program of dimension dim (1 to 3).
template <typename Ti, typename To, ql_op_t op>
cl::Kernel getScanDimKernels(int kerIdx, int dim, bool isFinalPass, unsigned threads_y) {
    static const ProgramSource src{kernel_src::scan_dim_cl, kernel_src::scan_dim_cl_len};
    BuildOptions shape;
    shape.define("dim", std::to_string(dim))
        .define("DIMY", std::to_string(threads_y))
        .define("THREADS_X", std::to_string(common::kScanDimWidth));
    return getKernel(scanKey(dim, isFinalPass, typeName<Ti>(), typeName<To>(), op, threads_y),
                     {scanOpsSource(), scanGroupsSource(), src},
                     kerIdx == 0 ? "scan_dim_kernel" : "bcast_dim_kernel",
                     scanOptions<Ti, To, op>(shape, isFinalPass));
}

// The ranges of plan's grid: (gridX x gridY) groups of threads_x x threads_y.
inline cl::NDRange scanLocal(const common::ScanPlan &plan) {
    return cl::NDRange(plan.threads_x, plan.threads_y);
}
inline cl::NDRange scanGlobal(const common::ScanPlan &plan) {
    return cl::NDRange(size_t(plan.blocks[0]) * plan.blocks[2] * plan.threads_x,
                       size_t(plan.blocks[1]) * plan.blocks[3] * plan.threads_y);
}

// One scan pass over plan's geometry; tmp receives the block totals when
// isFinalPass is false (a final pass passes out again).
template <typename Ti, typename To, ql_op_t op>
void scan_launcher(const Param &out, const Param &tmp, const Param &in, bool isFinalPass,
                   const common::ScanPlan &plan) {
    if (plan.dim == 0) {
        launch(getScanFirstKernels<Ti, To, op>(0, isFinalPass, plan.threads_x), scanGlobal(plan),
               scanLocal(plan), out, tmp, in, plan.blocks[0], plan.blocks[1], plan.lim());
    } else {
        launch(getScanDimKernels<Ti, To, op>(0, plan.dim, isFinalPass, plan.threads_y),
               scanGlobal(plan), scanLocal(plan), out, tmp, in, plan.blocks[0], plan.blocks[1],
               plan.blocks[plan.dim], plan.lim());
    }
}

// Combines the scanned block totals back into the segments after the first.
template <typename To, ql_op_t op>
void bcast_launcher(const Param &out, const Param &tmp, const common::ScanPlan &plan) {
    if (plan.dim == 0) {
        launch(getScanFirstKernels<To, To, op>(1, true, plan.threads_x), scanGlobal(plan),
               scanLocal(plan), out, tmp, plan.blocks[0], plan.blocks[1], plan.lim());
    } else {
        launch(getScanDimKernels<To, To, op>(1, plan.dim, true, plan.threads_y), scanGlobal(plan),
               scanLocal(plan), out, tmp, plan.blocks[0], plan.blocks[1], plan.blocks[plan.dim],
               plan.lim());
    }
}

// The positions of dimension 0 a work-item of the CPU scans along
// dimensions 1 to 3 walks side by side: at most a page of running values,
// and fewer (down to 16) when that leaves tiles enough to keep the device
// busy without cutting the lines into bands, whose totals cost a second
// read of the input.
template <typename To>
unsigned scanTileWidth(const dim_t *d, int dim) {
    const std::int64_t others = d[1] * d[2] * d[3] / d[dim];
    const std::int64_t busy = busyItems();
    unsigned w = std::min<unsigned>(1024, unsigned(4096 / sizeof(To)));
    while (w > 16 && (d[0] + w - 1) / w * others < busy) w /= 2;
    return w;
}

// The phases of scan_lines.cl.
enum class LinePhase : int { totals = 0, plain = 1, carried = 2 };

// One launch of the CPU scan program along dim over `bands` bands of `band`
// positions; totals holds one value per band (read or written by phase).
template <typename Ti, typename To, ql_op_t op>
void scan_lines_launcher(const Param &out, const Param &totals, const Param &in, int dim,
                         std::int64_t bands, std::int64_t band, LinePhase phase) {
    static const ProgramSource src{kernel_src::scan_lines_cl, kernel_src::scan_lines_cl_len};
    BuildOptions shape;
    shape.define("dim", std::to_string(dim));
    const int oa = dim == 1 ? 2 : 1;
    const int ob = dim == 3 ? 2 : 3;
    const unsigned width = dim == 0 ? 1 : scanTileWidth<To>(in.info.dims, dim);
    if (dim > 0) {
        shape.define("OA", std::to_string(oa))
            .define("OB", std::to_string(ob))
            .define("TILE", std::to_string(width));
    }
    const std::string key = "scan_lines_" + std::to_string(dim) + "_" + typeName<Ti>() + "_" +
                            typeName<To>() + "_" + std::to_string(int(op)) + "_" +
                            std::to_string(width);
    cl::Kernel kern =
        getKernel(key, {scanOpsSource(), src}, dim == 0 ? "scan_rows_kernel" : "scan_tiles_kernel",
                  scanOptions<Ti, To, op>(shape, true));
    const dim_t *d = in.info.dims;
    const std::int64_t tiles = dim == 0 ? 1 : (d[0] + width - 1) / width;
    const std::int64_t items =
        tiles * bands * (d[0] * d[1] * d[2] * d[3] / d[dim]) / (dim == 0 ? 1 : d[0]);
    const LineLaunch range = lineLaunch(items, busyItems());
    launch(kern, cl::NDRange(range.global), cl::NDRange(range.local), out, totals, in,
           cl_long(tiles), cl_long(bands), cl_long(items), cl_long(band), int(phase));
}

// The scan of a CPU device: one walk per line when the lines keep the
// device busy; otherwise the lines are cut into bands, whose totals are
// formed, scanned in place and carried into the bands' walks.
template <ql_op_t op, typename Ti, typename To>
void scan_lines(const Param &out, const Param &in, int dim) {
    const dim_t *d = in.info.dims;
    const std::int64_t lines = d[0] * d[1] * d[2] * d[3] / d[dim];
    const unsigned width = dim == 0 ? 1 : scanTileWidth<To>(d, dim);
    const std::int64_t items = dim == 0 ? lines : (d[0] + width - 1) / width * (lines / d[0]);
    const LineBands b = lineBands(d[dim], items, busyItems());
    if (b.count == 1) {
        scan_lines_launcher<Ti, To, op>(out, out, in, dim, 1, b.band, LinePhase::plain);
        return;
    }
    dim_t tdims[4] = {d[0], d[1], d[2], d[3]};
    tdims[dim] = b.count;
    const Array<To> totals = emptyArray<To>(ql::dim4(4, tdims));
    const Param t = totals;
    scan_lines_launcher<Ti, To, op>(out, t, in, dim, b.count, b.band, LinePhase::totals);
    scan_lines_launcher<To, To, ql_add_t>(t, t, t, dim, 1, b.count, LinePhase::plain);
    scan_lines_launcher<Ti, To, op>(out, t, in, dim, b.count, b.band, LinePhase::carried);
}

// The launcher declared in scan.hpp (instances in scan.cpp).
template <ql_op_t op, typename Ti, typename To>
void scan(const Param out, const Param in, const int dim) {
    if (activeDeviceType() == CL_DEVICE_TYPE_CPU) {
        common::scanPlan(out.info.dims, dim);  // refuses extents past 2^31 - 1
        scan_lines<op, Ti, To>(out, in, dim);
        return;
    }
    common::runScanPasses(
        common::scanPlan(out.info.dims, dim),
        [&](const common::ScanPlan &p) { scan_launcher<Ti, To, op>(out, out, in, true, p); },
        [](const dim_t *dims) { return emptyArray<To>(ql::dim4(4, dims)); },
        [&](const common::ScanPlan &p, const Array<To> &t) {
            scan_launcher<Ti, To, op>(out, Param(t), in, false, p);
        },
        [](const common::ScanPlan &p, const Array<To> &t) {
            const Param totals = t;
            scan_launcher<To, To, ql_add_t>(totals, totals, totals, true, p);
        },
        [&](const common::ScanPlan &p, const Array<To> &t) {
            bcast_launcher<To, op>(out, Param(t), p);
        });
}

}  // namespace kernel
}  // namespace opencl
