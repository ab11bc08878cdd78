// The OpenCL scans: program lookups, launchers and pass drivers of the
// inclusive scan along dimension 0 (programs of scan_first.cl) and along
// dimensions 1 to 3 (scan_dim.cl), both built with the operators of
// scan_ops.cl. The plan (block shape, counts, passes) is the one both
// backends share, in scan_plan.hpp. Used by the scan family and by where.
#pragma once

#include <err_opencl.hpp>
#include <kernel/launch.hpp>
#include <kernel/array/line_bands.hpp>
#include <kernel/programs.hpp>

#include <Array.hpp>
#include <Param.hpp>
#include <types.hpp>

#include <tables/optypes.hpp>
#include <array/scan.hpp>
#include <plans/scan_plan.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

namespace opencl {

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

// How a CPU scan cuts its lines: tiles of `width` positions of dimension 0
// (dimensions 1 to 3; 1 along dimension 0), `bands` bands of `band`
// positions along the scanned dimension, `items` work-items in all.
struct ScanLines {
    unsigned width;
    std::int64_t tiles, bands, band, items;
};

// The bytes of input a band of a line cut into bands reads twice, once from
// memory and once from the cache: small enough to stay in a core's cache
// between the two walks (512 KiB measured a little faster along dimension 1
// than 256 KiB or 1 MiB, the same along 0).
constexpr std::int64_t kScanBandBytes = 512 * 1024;

// Along dimensions 1 to 3 a tile is as wide as dimension 0 up to 16 KiB of
// running values, the tiles of a line even, so that each row of a tile is
// one long stretch of memory. Lines (tiles of lines) too few to keep the
// device busy are cut into bands, whose totals chain through the launch.
template <typename To>
ScanLines scanLines(const dim_t *d, int dim, std::int64_t busy) {
    ScanLines s;
    const std::int64_t lines = d[0] * d[1] * d[2] * d[3] / d[dim];
    std::int64_t rowBytes = sizeof(To);
    if (dim == 0) {
        s.width = 1;
        s.tiles = 1;
    } else {
        const std::int64_t widest = 16 * 1024 / std::int64_t(sizeof(To));
        s.tiles = (d[0] + widest - 1) / widest;
        s.width = unsigned((d[0] + s.tiles - 1) / s.tiles);
        rowBytes *= s.width;
    }
    const std::int64_t walks = dim == 0 ? lines : s.tiles * (lines / d[0]);
    const std::int64_t n = std::max<dim_t>(d[dim], 1);
    LineBands b = lineBands(n, walks, busy);
    if (b.count > 1) {
        const std::int64_t rows = std::max<std::int64_t>(1, kScanBandBytes / rowBytes);
        b.count = std::max(b.count, (n + rows - 1) / rows);
        b.band = (n + b.count - 1) / b.count;
        b.count = (n + b.band - 1) / b.band;
    }
    s.bands = b.count;
    s.band = b.band;
    s.items = walks * s.bands;
    return s;
}

// The scan of a CPU device in one launch of scan_lines.cl (see there how
// the bands of a line chain their totals).
template <ql_op_t op, typename Ti, typename To>
void scan_lines(const Param &out, const Param &in, int dim) {
    static const ProgramSource src{kernel_src::scan_lines_cl, kernel_src::scan_lines_cl_len};
    const dim_t *d = in.info.dims;
    const ScanLines s = scanLines<To>(d, dim, busyItems());
    if (s.items == 0) return;
    BuildOptions shape;
    shape.define("dim", std::to_string(dim));
    // Rows of real types are walked eight positions at a time.
    constexpr bool real = !isComplexType<Ti>() && !isComplexType<To>();
    if (dim == 0 && real) shape.define("VECTORS");
    if (dim > 0) {
        shape.define("OA", std::to_string(dim == 1 ? 2 : 1))
            .define("OB", std::to_string(dim == 3 ? 2 : 3))
            .define("TILE", std::to_string(s.width));
    }
    const std::string key = "scan_lines_" + std::to_string(dim) + "_" + typeName<Ti>() + "_" +
                            typeName<To>() + "_" + std::to_string(int(op)) + "_" +
                            std::to_string(s.width);
    cl::Kernel kern = getKernel(key, {scanOpsSource(), linePlacesSource(), lineChainSource(), src},
                                dim == 0 ? "scan_chain_rows_kernel" : "scan_chain_tiles_kernel",
                                scanOptions<Ti, To, op>(shape, true));
    // The folds and totals of the bands and their states, with the ticket
    // counter and the count of places done last (the launch leaves them at
    // zero); a line left whole needs none (null buffers it never reads).
    cl_mem foldMem = nullptr, totalMem = nullptr, stateMem = nullptr;
    std::optional<Array<To>> fold, total;
    LineLaunch range = lineLaunch(s.items, busyItems());
    if (s.bands > 1) {
        const ql::dim4 places(s.items * s.width, 1, 1, 1);
        fold.emplace(emptyArray<To>(places));
        total.emplace(emptyArray<To>(places));
        const Param foldParam = *fold, totalParam = *total;
        foldMem = (*foldParam.data)();
        totalMem = (*totalParam.data)();
        stateMem = zeroedCounters(size_t(s.items + 2));
        // Groups of one work-item: a band never waits for one of its own
        // group (unless a test asks for groups of several: a band that
        // waits too long folds the one it waits for itself).
        if (lineGroupForTesting() == 0) range = LineLaunch{size_t(s.items), 1};
    }
    // A scan in place never folds a band of another work-item again.
    const int refold = (*out.data)() == (*in.data)() ? 0 : 1;
    if (dim == 0) {
        // The bands of a line cut into bands are folded in parts first and
        // walked in parts; lines left whole are walked in one piece, which
        // costs less work where the lines alone keep the device busy.
        const int split = s.bands > 1 ? 1 : 0;
        launch(kern, cl::NDRange(range.global), cl::NDRange(range.local), out, foldMem, totalMem,
               stateMem, in, cl_long(s.bands), cl_long(s.items), cl_long(s.band), split, refold);
    } else {
        launch(kern, cl::NDRange(range.global), cl::NDRange(range.local), out, foldMem, totalMem,
               stateMem, in, cl_long(s.tiles), cl_long(s.bands), cl_long(s.items), cl_long(s.band),
               cl_int(s.width), refold);
    }
}

// The launcher declared in scan.hpp (instances in scan.cpp).
template <ql_op_t op, typename Ti, typename To>
void scan(const Param out, const Param in, const int dim) {
    if (cpuKernelForms()) {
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
