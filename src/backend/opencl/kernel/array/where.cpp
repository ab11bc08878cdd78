// The launcher of where (declared in where.hpp), its steps queued on the
// active queue with one blocking read of the count. The per-element counts
// are never broadcast: the index kernel adds the count of the blocks before
// its own.
#include <array/where.hpp>
#include <tables/instances.hpp>

#include <err_opencl.hpp>
#include <kernel/array/line_bands.hpp>
#include <kernel/programs.hpp>
#include <kernel/array/scan.hpp>
#include <kernel/array/where_lines.hpp>
#include <platform.hpp>
#include <plans/reduce_geometry.hpp>
#include <tables/type_table.hpp>

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace opencl {

namespace kernel {

// Writes the linear index of every non-zero element of in at its rank, with
// the counts and the scanned totals of the counting scan over plan.
template <typename T>
void get_out_idx(const Param &out, const Param &otmp, const Param &rtmp, const Param &in,
                 const common::ScanPlan &plan) {
    static const ProgramSource src{kernel_src::where_cl, kernel_src::where_cl_len};
    constexpr bool cplx = std::is_same<T, cfloat>::value || std::is_same<T, cdouble>::value;
    BuildOptions opts;
    opts.type<T>().define("CPLX", cplx ? "1" : "0");
    launch(getKernel("where_idx", {scanGroupsSource(), src}, "get_out_idx_kernel", opts),
           scanGlobal(plan), scanLocal(plan), *out.data, otmp, rtmp, in, plan.blocks[0],
           plan.blocks[1], plan.lim());
}

namespace {
std::atomic<bool> compressAllowed{true};
}  // namespace

void allowWhereCompress(bool allowed) { compressAllowed = allowed; }

// Counts of where's work-items up to which the host adds them up.
constexpr std::int64_t kHostCounts = 4096;

// where on a CPU device: one read of the input, whose rows (the whole
// array as one row when it is contiguous) are cut into bands that collect
// their indices on a scratch place per element; their counts give the
// total that sizes the output and each band's place in it, where the
// band's indices are moved.
template <typename T>
Array<uint> whereLines(Param in) {
    static const ProgramSource src{kernel_src::where_lines_cl, kernel_src::where_lines_cl_len};
    dim_t *d = in.info.dims;
    const std::int64_t n = d[0] * d[1] * d[2] * d[3];
    common::foldBelow(in.info.dims, in.info.strides, 4);  // a contiguous input is one row
    const std::int64_t rows = n / d[0];
    const LineBands b = lineBands(d[0], rows, busyItems());
    const std::int64_t items = rows * b.count;

    constexpr bool cplx = std::is_same<T, cfloat>::value || std::is_same<T, cdouble>::value;
    BuildOptions opts;
    opts.type<T>().define("CPLX", cplx ? "1" : "0");
    if (!compressAllowed) opts.define("WHERE_PORTABLE", "1");
    const cl::Program program = getProgram("where_lines", {linePlacesSource(), src}, opts);

    Array<uint> scratch = emptyArray<uint>(ql::dim4(n, 1, 1, 1));
    Array<uint> counts = emptyArray<uint>(ql::dim4(items, 1, 1, 1));
    const Param scratchParam = scratch;
    const Param countsParam = counts;
    const LineLaunch range = lineLaunch(items, busyItems());
    launch(threadKernel(program, "where_collect_kernel"), cl::NDRange(range.global),
           cl::NDRange(range.local), *scratchParam.data, *countsParam.data, in, cl_long(b.count),
           cl_long(items), cl_long(b.band));
    // Few counts (a contiguous input is cut into a few bands per compute
    // unit) are read back whole and added up here, and each gather work-item
    // adds up those before its own: one blocking read and no scan launches,
    // whose fixed cost is a large part of the whole on a CPU device. Many
    // counts (many rows) are scanned on the device.
    const bool scanned = items > kHostCounts;
    uint count = 0;
    if (scanned) {
        scan<ql_add_t, uint, uint>(countsParam, countsParam, 0);
        QL_CL_GUARD(activeQueue().enqueueReadBuffer(
            *countsParam.data, CL_TRUE, size_t(items - 1) * sizeof(uint), sizeof(uint), &count));
    } else {
        std::vector<uint> found(static_cast<size_t>(items));
        QL_CL_GUARD(activeQueue().enqueueReadBuffer(*countsParam.data, CL_TRUE, 0,
                                                    found.size() * sizeof(uint), found.data()));
        for (uint f : found) count += f;
    }
    Array<uint> out = emptyArray<uint>(ql::dim4(count, 1, 1, 1));
    if (count > 0) {
        const Param outParam = out;
        launch(threadKernel(program, "where_gather_kernel"), cl::NDRange(range.global),
               cl::NDRange(range.local), *outParam.data, *scratchParam.data, *countsParam.data,
               in.info, cl_long(b.count), cl_long(items), cl_long(b.band), cl_int(scanned ? 1 : 0));
    }
    return out;
}

template <typename T>
Array<uint> where(const Param inParam) {
    if (cpuKernelForms()) return whereLines<T>(inParam);
    const common::ScanPlan plan = common::scanPlan(inParam.info.dims, 0);
    dim_t tdims[4];
    plan.totalsDims(tdims);
    Array<uint> rtmp = emptyArray<uint>(ql::dim4(4, tdims));
    Array<uint> otmp = emptyArray<uint>(ql::dim4(4, inParam.info.dims));
    const Param rtmpParam = rtmp;
    const Param otmpParam = otmp;
    scan_launcher<T, uint, ql_notzero_t>(otmpParam, rtmpParam, inParam, false, plan);

    // All block totals in linear order, scanned in place.
    const dim_t n = rtmp.elements();
    Param flat = rtmpParam;
    flat.info = KParam{{n, 1, 1, 1}, {1, n, n, n}, 0};
    scan<ql_add_t, uint, uint>(flat, flat, 0);

    uint count = 0;
    QL_CL_GUARD(activeQueue().enqueueReadBuffer(*flat.data, CL_TRUE, (n - 1) * sizeof(uint),
                                                sizeof(uint), &count));
    Array<uint> out = emptyArray<uint>(ql::dim4(count, 1, 1, 1));
    if (count > 0) {
        const Param outParam = out;
        get_out_idx<T>(outParam, otmpParam, rtmpParam, inParam, plan);
    }
    return out;
}

QL_INSTANCES(where, QL_TYPE_TABLE)

}  // namespace kernel
}  // namespace opencl
