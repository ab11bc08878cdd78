// The OpenCL reductions below the entry points: launchers of the two
// reduction programs (one program per key, built once per device by the
// shared launch helper), the one- and two-pass drivers, the dimension
// dispatcher and the whole-array reduction. Included by the per-operator
// units (reduce_*.cpp), which instantiate it for their type pairs. The
// geometry and the operators are the shared ones of reduce_geometry.hpp and
// reduce_ops.hpp, as in the CUDA backend.
#pragma once

#include <kernel/launch.hpp>
#include <kernel/array/line_bands.hpp>
#include <kernel/array/statistics_means_line.hpp>
#include <kernel/programs.hpp>
#include <array/reduce.hpp>

#include <Param.hpp>
#include <cl_api.hpp>
#include <err_opencl.hpp>
#include <memory.hpp>
#include <platform.hpp>
#include <reduce_complex.hpp>
#include <types.hpp>

#include <plans/reduce_geometry.hpp>
#include <array/reduce_ops.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace opencl {

namespace kernel {

// The build-option text of op's start value for To, exact: integers as
// literals of their own type, infinities as INFINITY, NaN as NAN, complex values as
// vector literals.
std::string reduceInitText(double re, double im, const char *typeName, bool isComplex);

template <ql_op_t op, typename To>
std::string initText() {
    const To v = common::reduceInit<op, To>();
    if constexpr (common::isComplexType<To>()) {
        using CT = common::ComplexTraits<To>;
        return reduceInitText(CT::re(v), CT::im(v), typeName<To>(), true);
    } else if constexpr (common::isFloatingType<To>()) {
        return reduceInitText(v, 0, typeName<To>(), false);
    } else if constexpr (std::is_unsigned<To>::value) {
        return "((" + std::string(typeName<To>()) + ")" +
               common::toDecimalString(static_cast<std::uint64_t>(v)) + "UL)";
    } else {
        const long long s = static_cast<long long>(v);
        // The lowest value has no literal of its own: one above it, minus 1.
        const std::string lit =
            s < 0 ? "(-" + common::toDecimalString(std::uint64_t(-(s + 1))) + "L-1)"
                  : common::toDecimalString(std::uint64_t(s)) + "L";
        return "((" + std::string(typeName<To>()) + ")" + lit + ")";
    }
}

const char *reduceOpMacro(ql_op_t op);

// Options shared by both programs: types, start value, operator, input kind.
template <typename Ti, typename To, ql_op_t op>
BuildOptions reduceOptions() {
    BuildOptions opts;
    opts.define("To", typeName<To>()).define("Ti", typeName<Ti>()).define("T", "To");
    return opts;
}

template <typename Ti, typename To, ql_op_t op>
BuildOptions &reduceOperatorOptions(BuildOptions &opts) {
    opts.define("init", initText<op, To>())
        .define(reduceOpMacro(op))
        .define("CPLX", common::isComplexType<Ti>() ? "1" : "0")
        .define("B8", std::is_same<Ti, char>::value ? "1" : "0");
    if (isDoubleType<Ti>() || isDoubleType<To>()) opts.define("USE_DOUBLE");
    // Signed integer sums and products wrap: the program forms them in the
    // unsigned type of the same width.
    if constexpr (std::is_integral<To>::value && std::is_signed<To>::value)
        if (op == ql_add_t || op == ql_mul_t)
            opts.define("WRAP_T", typeName<typename std::make_unsigned<To>::type>());
    return opts;
}

// Whether the CPU programs (reduce_tile.cl) keep a rounding error beside
// each running value.
template <typename To, ql_op_t op>
constexpr bool compensatedSum() {
    return op == ql_add_t && common::canBeNaN<To>();
}

// The options of the CPU programs (reduce_tile.cl) for op: the operator's,
// and a floating or complex sum's compensation.
template <typename Ti, typename To, ql_op_t op>
BuildOptions &cpuReduceOptions(BuildOptions &opts) {
    reduceOperatorOptions<Ti, To, op>(opts);
    if constexpr (compensatedSum<To, op>()) {
        // The folds add a complex value as its two parts (reduce_tile.cl).
        if constexpr (common::isComplexType<To>())
            opts.define("P", typeName<typename common::ComplexTraits<To>::Part>());
        else
            opts.define("P", typeName<To>());
        opts.define("COMPENSATED");
        // Single-precision sums keep their errors in double precision where
        // the device has it (reduce_tile.cl).
        constexpr bool single = std::is_same<To, float>::value || std::is_same<To, cfloat>::value;
        if (single && isDoubleSupported(-1)) {
            const bool cplx = common::isComplexType<To>();
            opts.define("WIDE_ERRORS")
                .define("USE_DOUBLE")
                .define("E_T", cplx ? "double2" : "double")
                .define("TO_E", cplx ? "convert_double2" : "convert_double")
                .define("FROM_E", cplx ? "convert_float2" : "convert_float");
        }
    }
    return opts;
}

// The kernel kernelName of the CPU programs (reduce_tile.cl) with opts and
// the operator's options; floating and complex sums run compensated. With
// mean (a floating or complex sum) the program writes each line's mean
// (MEAN, statistics_means_line.cl) under key + "_mean".
template <typename Ti, typename To, ql_op_t op>
cl::Kernel cpuReduceKernel(const std::string &key, const char *kernelName, BuildOptions &opts,
                           bool mean = false) {
    static const ProgramSource ops{kernel_src::reduce_ops_cl, kernel_src::reduce_ops_cl_len};
    static const ProgramSource src{kernel_src::reduce_tile_cl, kernel_src::reduce_tile_cl_len};
    cpuReduceOptions<Ti, To, op>(opts);
    if constexpr (compensatedSum<To, op>()) {
        if (mean) {
            meanLineOptions<To>(opts).define("MEAN");
            return getKernel(key + "_mean",
                             {ops, linePlacesSource(), compensatedSumSource(), meanRulesSource(),
                              meanLineSource(), src},
                             kernelName, opts);
        }
    }
    return getKernel(key, {ops, linePlacesSource(), compensatedSumSource(), src}, kernelName, opts);
}

template <typename Ti, typename To, ql_op_t op>
void reduce_first_launcher(Param out, Param in, unsigned groups_x, unsigned groups_y,
                           unsigned threads_x, int change_nan, double nanval) {
    static const ProgramSource ops{kernel_src::reduce_ops_cl, kernel_src::reduce_ops_cl_len};
    static const ProgramSource src{kernel_src::reduce_first_cl, kernel_src::reduce_first_cl_len};
    // On a CPU device each work-item folds a run of consecutive elements;
    // elsewhere neighbouring work-items read neighbouring elements.
    const bool chunked = cpuKernelForms();
    const std::string key = std::string("reduce_0_") + typeName<Ti>() + "_" + typeName<To>() + "_" +
                            std::to_string(int(op)) + "_" + std::to_string(threads_x) +
                            (chunked ? "_c" : "");
    BuildOptions opts = reduceOptions<Ti, To, op>();
    opts.define("DIMX", std::to_string(threads_x))
        .define("CHUNKED", chunked ? "1" : "0")
        .define("THREADS_PER_GROUP", std::to_string(common::kReduceBlockThreads));
    reduceOperatorOptions<Ti, To, op>(opts);
    cl::Kernel kern = getKernel(key, {ops, src}, "reduce_first_kernel", opts);

    const unsigned threads_y = common::kReduceBlockThreads / threads_x;
    const unsigned repeat = common::firstDimRepeat(in.info.dims[0], groups_x, threads_x);
    const cl::NDRange local(threads_x, threads_y);
    const cl::NDRange global(size_t(groups_x) * threads_x * size_t(in.info.dims[2]),
                             size_t(groups_y) * threads_y * size_t(in.info.dims[3]));
    launch(kern, global, local, out, in, groups_x, groups_y, repeat, change_nan,
           common::scalar<To>(nanval));
}

template <typename Ti, typename To, ql_op_t op>
void reduce_dim_launcher(Param out, Param in, int dim, unsigned threads_y,
                         const unsigned *groups_all, int change_nan, double nanval) {
    static const ProgramSource ops{kernel_src::reduce_ops_cl, kernel_src::reduce_ops_cl_len};
    static const ProgramSource src{kernel_src::reduce_dim_cl, kernel_src::reduce_dim_cl_len};
    const std::string key = std::string("reduce_") + std::to_string(dim) + "_" + typeName<Ti>() +
                            "_" + typeName<To>() + "_" + std::to_string(int(op)) + "_" +
                            std::to_string(threads_y);
    BuildOptions opts = reduceOptions<Ti, To, op>();
    opts.define("dim", std::to_string(dim))
        .define("DIMY", std::to_string(threads_y))
        .define("THREADS_X", std::to_string(common::kReduceDimWidth));
    reduceOperatorOptions<Ti, To, op>(opts);
    cl::Kernel kern = getKernel(key, {ops, src}, "reduce_dim_kernel", opts);

    const cl::NDRange local(common::kReduceDimWidth, threads_y);
    const cl::NDRange global(size_t(groups_all[0]) * groups_all[2] * common::kReduceDimWidth,
                             size_t(groups_all[1]) * groups_all[3] * threads_y);
    launch(kern, global, local, out, in, groups_all[0], groups_all[1], groups_all[dim], change_nan,
           common::scalar<To>(nanval));
}

// The positions along the reduced dimension that one band's partial takes
// in the CPU programs: a compensated sum's running value and its two levels
// of error, so that the join of the bands loses nothing the rounding of a
// band's result would (a band ending in a large value that the next one
// cancels).
template <typename To, ql_op_t op>
constexpr unsigned partialParts() {
    return compensatedSum<To, op>() ? 3 : 1;
}

// The positions of dimension 0 one work-item of the CPU path along
// dimensions 1 to 3 folds side by side: four pages of running values (4096
// floats), which stay in the core's caches while each step streams a run
// of the tile's input (runs of one page, a row apart, made the sum along
// dimension 1 of 4096 x 4096 floats about a fifth slower); a compensated
// sum's running values take a quarter as many beside their errors (1024
// floats and their errors in double precision, or 512 doubles and their
// two errors).
template <typename To, ql_op_t op>
constexpr unsigned reduceTileWidth() {
    const unsigned values = compensatedSum<To, op>() ? 4 : 1;
    return std::min<unsigned>(4096, unsigned(16384 / sizeof(To) / values));
}

// The fewest positions along the reduced dimension a band of tiles takes:
// each is a run of up to a tile's width.
constexpr std::int64_t kMinTileBand = 16;

// The partial results of a first pass: a compact buffer of out's extents
// with `groups` along dim, owned here alone and given back on every exit
// (the in-order queue runs later users after the passes that use it).
template <typename To>
class Partials {
    Param param_;

  public:
    Partials(const dim_t *outDims, int dim, unsigned groups) {
        common::partialsLayout(outDims, dim, groups, param_.info.dims, param_.info.strides);
        param_.info.offset = 0;
        param_.data = allocDeviceBuffer(common::elementCount(param_.info.dims) * dim_t(sizeof(To)));
    }
    ~Partials() { freeDeviceBuffer(param_.data); }
    Partials(const Partials &) = delete;
    Partials &operator=(const Partials &) = delete;

    const Param &param() const { return param_; }
    dim_t elements() const { return common::elementCount(param_.info.dims); }
};

// The bands of a tile whose partials the launch along dim folds together
// before the groups' results are folded: all of them up to 16, else about
// the square root of their number, so that no work-item folds many (along
// dimension 1 of 4096 x 4096 the last of 118 bands folding them all took an
// eighth of the time of the launch).
inline std::int64_t partialGroup(std::int64_t bands) {
    if (bands <= 16) return bands;
    std::int64_t group = 1;
    while (group * group < bands) group++;
    return group;
}

// The CPU path along dim (1 to 3) in one launch: tiles of
// reduceTileWidth<To, op>() positions of dimension 0 by `bands` bands of `band`
// positions along dim, at every position of the others. One band writes
// out directly; more write their partials (`bands` positions along dim),
// which the last of them to finish fold into out, in groups of
// partialGroup(bands) and then across the groups (reduce_tile.cl).
template <typename Ti, typename To, ql_op_t op>
void reduce_tile_launcher(Param out, Param in, int dim, unsigned bands, std::int64_t band,
                          int change_nan, double nanval, bool mean = false) {
    const int oa = dim == 1 ? 2 : 1;
    const int ob = dim == 3 ? 2 : 3;
    const std::string key = std::string("reduce_tile_") + std::to_string(dim) + "_" +
                            typeName<Ti>() + "_" + typeName<To>() + "_" + std::to_string(int(op));
    BuildOptions opts = reduceOptions<Ti, To, op>();
    opts.define("dim", std::to_string(dim))
        .define("OA", std::to_string(oa))
        .define("OB", std::to_string(ob))
        .define("TILE", std::to_string(reduceTileWidth<To, op>()));
    cl::Kernel kern = cpuReduceKernel<Ti, To, op>(key, "reduce_tile_kernel", opts, mean);

    const std::int64_t tiles = common::reduceDivup(in.info.dims[0], reduceTileWidth<To, op>());
    const std::int64_t slots = tiles * in.info.dims[oa] * in.info.dims[ob];
    const std::int64_t items = slots * bands;
    const LineLaunch range = lineLaunch(items, busyItems());
    if (bands == 1) {
        launch(kern, cl::NDRange(range.global), cl::NDRange(range.local), out, out, cl_mem(nullptr),
               in, cl_long(tiles), cl_long(bands), cl_long(1), cl_long(items), cl_long(band),
               change_nan, common::scalar<To>(nanval));
        return;
    }
    // The partials live until the in-order queue has run the launch (later
    // users of their memory run after it); the launch leaves the counters
    // at zero.
    Partials<To> tmp(out.info.dims, dim, bands * partialParts<To, op>());
    const std::int64_t group = partialGroup(bands);
    const cl_mem counts = zeroedCounters(size_t(slots * ((bands + group - 1) / group + 1)));
    launch(kern, cl::NDRange(range.global), cl::NDRange(range.local), tmp.param(), out, counts, in,
           cl_long(tiles), cl_long(bands), cl_long(group), cl_long(items), cl_long(band),
           change_nan, common::scalar<To>(nanval));
}

// One pass of the CPU path along dimension 0: `bands` bands of `band`
// positions of each row (out has `bands` times partialParts positions along
// dimension 0 when bands > 1, else one; with mean, bands == 1).
template <typename Ti, typename To, ql_op_t op>
void reduce_rows_launcher(Param out, Param in, std::int64_t bands, std::int64_t band,
                          int change_nan, double nanval, bool mean = false) {
    const std::string key = std::string("reduce_rows_") + typeName<Ti>() + "_" + typeName<To>() +
                            "_" + std::to_string(int(op));
    BuildOptions opts = reduceOptions<Ti, To, op>();
    cl::Kernel kern = cpuReduceKernel<Ti, To, op>(key, "reduce_rows_kernel", opts, mean);
    const std::int64_t items = bands * in.info.dims[1] * in.info.dims[2] * in.info.dims[3];
    const LineLaunch range = lineLaunch(items, busyItems());
    launch(kern, cl::NDRange(range.global), cl::NDRange(range.local), out, in, cl_long(bands),
           cl_long(items), cl_long(band), change_nan, common::scalar<To>(nanval));
}

// The bands the CPU path cuts the rows of in into.
inline LineBands rowBands(const Param &in) {
    const dim_t *d = in.info.dims;
    return lineBands(d[0], d[1] * d[2] * d[3], busyItems());
}

// The work-groups that keep the device busy: a few per compute unit. More
// only add the cost of starting groups and of their local reductions (on a
// CPU device each group's barriers are loops of their own).
inline unsigned busyGroups() {
    const unsigned units = deviceAt(-1).getInfo<CL_DEVICE_MAX_COMPUTE_UNITS>();
    return 4 * std::max(1u, units);
}

// At most the groups along a reduced dimension that, with `others` groups
// beside each, keep the device busy: each work-item then folds more
// elements (the kernels take the count as an argument).
inline unsigned cappedGroups(unsigned along, std::int64_t others) {
    const std::int64_t busy = busyGroups();
    if (others >= busy) return 1;
    return static_cast<unsigned>(std::min<std::int64_t>(along, (busy + others - 1) / others));
}

// Along dimension 0 on a CPU device: each work-item folds a row, or a band
// of one when the rows alone leave the device idle, with a second pass
// over the bands. Only input elements that are NaN are substituted: the
// second pass combines the partials as they are, so a partial holding both
// infinities stays NaN wherever the row is cut.
template <typename Ti, typename To, ql_op_t op>
void reduce_first_rows(Param out, Param in, int change_nan, double nanval) {
    const LineBands b = rowBands(in);
    if (b.count == 1) {
        reduce_rows_launcher<Ti, To, op>(out, in, 1, b.band, change_nan, nanval);
        return;
    }
    const std::int64_t parts = b.count * partialParts<To, op>();
    Partials<To> tmp(out.info.dims, 0, unsigned(parts));
    reduce_rows_launcher<Ti, To, op>(tmp.param(), in, b.count, b.band, change_nan, nanval);
    reduce_rows_launcher<To, To, common::partialsOp<op>()>(out, tmp.param(), 1, parts, 0, 0);
}

template <typename Ti, typename To, ql_op_t op>
void reduce_first(Param out, Param in, int change_nan, double nanval) {
    if (cpuKernelForms()) {
        reduce_first_rows<Ti, To, op>(out, in, change_nan, nanval);
        return;
    }
    common::FirstDimGeometry g = common::firstDimGeometry(in.info.dims);
    // On a CPU device a group's local reduction costs as much as a step of
    // the fold for each of its work-items: rows are given 32 work-items
    // each (eight rows to a group) when there are rows enough.
    if (cpuKernelForms() && in.info.dims[1] >= 8 && g.threads_x > 32) {
        g.threads_x = 32;
        g.threads_y = common::kReduceBlockThreads / g.threads_x;
        g.blocks_x = std::max(1u, common::reduceDivup(in.info.dims[0], std::int64_t(g.threads_x) *
                                                                           common::kReduceRepeat));
        g.blocks_y = common::reduceDivup(in.info.dims[1], g.threads_y);
    }
    g.blocks_x =
        cappedGroups(g.blocks_x, std::int64_t(g.blocks_y) * in.info.dims[2] * in.info.dims[3]);
    if (g.blocks_x == 1) {
        reduce_first_launcher<Ti, To, op>(out, in, 1, g.blocks_y, g.threads_x, change_nan, nanval);
        return;
    }
    Partials<To> tmp(out.info.dims, 0, g.blocks_x);
    reduce_first_launcher<Ti, To, op>(tmp.param(), in, g.blocks_x, g.blocks_y, g.threads_x,
                                      change_nan, nanval);
    reduce_first_launcher<To, To, common::partialsOp<op>()>(out, tmp.param(), 1, g.blocks_y,
                                                            g.threads_x, 0, 0);
}

// Along dimensions 1 to 3 on a CPU device: the tiles alone when they keep
// the device busy, else also bands along dim, in one launch.
template <typename Ti, typename To, ql_op_t op>
void reduce_dim_tiles(Param out, Param in, int change_nan, double nanval, int dim,
                      bool mean = false) {
    const int oa = dim == 1 ? 2 : 1;
    const int ob = dim == 3 ? 2 : 3;
    const std::int64_t n = in.info.dims[dim];
    const std::int64_t items =
        std::int64_t(common::reduceDivup(in.info.dims[0], reduceTileWidth<To, op>())) *
        in.info.dims[oa] * in.info.dims[ob];
    const LineBands b = lineBands(n, items, busyItems(), kMinTileBand);
    reduce_tile_launcher<Ti, To, op>(out, in, dim, unsigned(b.count), b.band, change_nan, nanval,
                                     mean);
}

// The CPU path along dim (1 to 3). Along 2 or 3, the positions below dim of
// a contiguous input and output make one long dimension 0, which is then
// reduced along 1: each step reads a tile's whole width rather than a short
// row (a line's positions keep their step, so a mean's line is read again
// as it was).
template <typename Ti, typename To, ql_op_t op>
void reduce_dim_cpu(Param out, Param in, int change_nan, double nanval, int dim,
                    bool mean = false) {
    KParam fin = in.info, fout = out.info;
    if (dim > 1 && common::foldBelow(fin.dims, fin.strides, dim) &&
        common::foldBelow(fout.dims, fout.strides, dim)) {
        in.info = fin;
        out.info = fout;
        dim = 1;
    }
    reduce_dim_tiles<Ti, To, op>(out, in, change_nan, nanval, dim, mean);
}

template <typename Ti, typename To, ql_op_t op>
void reduce_dim(Param out, Param in, int change_nan, double nanval, int dim) {
    if (cpuKernelForms()) {
        reduce_dim_cpu<Ti, To, op>(out, in, change_nan, nanval, dim);
        return;
    }
    common::OtherDimGeometry g = common::otherDimGeometry(in.info.dims, dim);
    if (g.blocks[dim] == 1) {
        reduce_dim_launcher<Ti, To, op>(out, in, dim, g.threads_y, g.blocks, change_nan, nanval);
        return;
    }
    Partials<To> tmp(out.info.dims, dim, g.blocks[dim]);
    reduce_dim_launcher<Ti, To, op>(tmp.param(), in, dim, g.threads_y, g.blocks, change_nan,
                                    nanval);
    g.blocks[dim] = 1;
    reduce_dim_launcher<To, To, common::partialsOp<op>()>(out, tmp.param(), dim, g.threads_y,
                                                          g.blocks, 0, 0);
}

template <typename Ti, typename To, ql_op_t op>
void reduce(Param out, Param in, int dim, bool change_nan, double nanval) {
    if (dim == 0)
        reduce_first<Ti, To, op>(out, in, change_nan, nanval);
    else
        reduce_dim<Ti, To, op>(out, in, change_nan, nanval, dim);
}

// The means of the CPU forms in the sums' launch (statistics_means_line.hpp).
template <typename T>
bool meansAlong(Param out, Param in, int dim) {
    if (!cpuKernelForms()) return false;
    if (dim == 0) {
        const LineBands b = rowBands(in);
        if (b.count != 1) return false;
        reduce_rows_launcher<T, T, ql_add_t>(out, in, 1, b.band, 0, 0, true);
        return true;
    }
    reduce_dim_cpu<T, T, ql_add_t>(out, in, 0, 0, dim, true);
    return true;
}

template <typename T>
void readToHost(T *dst, const Param &src, dim_t first, std::int64_t count) {
    QL_CL_GUARD(activeQueue().enqueueReadBuffer(*src.data, CL_TRUE, size_t(first) * sizeof(T),
                                                size_t(count) * sizeof(T), dst));
}

template <typename Ti, typename To, ql_op_t op>
To reduce_all(Param in, bool change_nan, double nanval) {
    const std::int64_t n = common::elementCount(in.info.dims);
    if (n == 0) return common::ReduceOp<op, Ti, To>::init();
    const common::WholeArrayPlan plan = common::wholeArrayPlan(in.info.dims, in.info.strides);
    if (plan.onHost) {
        std::vector<Ti> host(static_cast<size_t>(n));
        readToHost(host.data(), in, in.info.offset, n);
        // The CPU forms add as their line programs do.
        if (cpuKernelForms())
            return common::hostReduceCompensated<op, Ti, To>(host.data(), n, change_nan != 0,
                                                             nanval);
        return common::hostReduce<op, Ti, To>(host.data(), n, change_nan != 0, nanval);
    }
    Param src = in;
    for (int k = 0; k < 4; k++) {
        src.info.dims[k] = plan.dims[k];
        src.info.strides[k] = plan.strides[k];
    }
    std::vector<To> host;
    if (cpuKernelForms()) {
        // One band of each row per work-item into partials, finished here.
        const LineBands b = rowBands(src);
        Partials<To> tmp(src.info.dims, 0,
                         unsigned(b.count > 1 ? b.count * partialParts<To, op>() : 1));
        reduce_rows_launcher<Ti, To, op>(tmp.param(), src, b.count, b.band, change_nan, nanval);
        host.resize(static_cast<size_t>(tmp.elements()));
        readToHost(host.data(), tmp.param(), 0, tmp.elements());
        return common::hostJoinPartials<op, To>(host.data(),
                                                static_cast<std::int64_t>(host.size()));
    }
    common::FirstDimGeometry g = common::firstDimGeometry(src.info.dims);
    g.blocks_x =
        cappedGroups(g.blocks_x, std::int64_t(g.blocks_y) * src.info.dims[2] * src.info.dims[3]);
    {
        Partials<To> tmp(src.info.dims, 0, g.blocks_x);
        reduce_first_launcher<Ti, To, op>(tmp.param(), src, g.blocks_x, g.blocks_y, g.threads_x,
                                          change_nan, nanval);
        host.resize(static_cast<size_t>(tmp.elements()));
        readToHost(host.data(), tmp.param(), 0, tmp.elements());
    }
    return common::hostCombinePartials<op, To>(host.data(), static_cast<std::int64_t>(host.size()));
}

}  // namespace kernel
}  // namespace opencl
