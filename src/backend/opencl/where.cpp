// where: a first-dimension scan pass of the not-zero flags (per-element
// counts within each block's segment of a row, one total per block and row),
// an in-place scan of all block totals as one flat sequence, a blocking read
// of the grand total to size the output, and the index kernel, which places
// each non-zero element's linear index at its rank. The per-element counts
// are never broadcast: the index kernel adds the count of the blocks before
// its own.
#include "where.hpp"

#include "err_opencl.hpp"
#include "kernel/scan.hpp"
#include "platform.hpp"

#include <cstdint>
#include <type_traits>

namespace opencl {

namespace kernel_src {
extern const char where_cl[];
extern const size_t where_cl_len;
}  // namespace kernel_src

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

}  // namespace kernel

template <typename T>
Array<uint> where(const Array<T> &in) {
    if (in.elements() == 0) return emptyArray<uint>(ql::dim4(0, 1, 1, 1));
    // The positions are u32, and so are the kernels' offsets into the
    // per-element counts: an input with more elements has positions that
    // neither can hold.
    if (in.elements() > dim_t(UINT32_MAX))
        QL_ERROR("where: more elements than 32-bit positions can name", QL_ERR_INVALID_SIZE);
    const Param inParam = in;
    const common::ScanPlan plan = common::scanPlan(inParam.info.dims, 0);
    dim_t tdims[4];
    plan.totalsDims(tdims);
    Array<uint> rtmp = emptyArray<uint>(ql::dim4(4, tdims));
    Array<uint> otmp = emptyArray<uint>(in.dims());
    const Param rtmpParam = rtmp;
    const Param otmpParam = otmp;
    kernel::scan_launcher<T, uint, ql_notzero_t>(otmpParam, rtmpParam, inParam, false, plan);

    // All block totals in linear order, scanned in place.
    const dim_t n = rtmp.elements();
    Param flat = rtmpParam;
    flat.info = KParam{{n, 1, 1, 1}, {1, n, n, n}, 0};
    kernel::scan<uint, uint, ql_add_t>(flat, flat, 0);

    uint count = 0;
    QL_CL_GUARD(activeQueue().enqueueReadBuffer(*flat.data, CL_TRUE, (n - 1) * sizeof(uint),
                                                sizeof(uint), &count));
    Array<uint> out = emptyArray<uint>(ql::dim4(count, 1, 1, 1));
    if (count > 0) {
        const Param outParam = out;
        kernel::get_out_idx<T>(outParam, otmpParam, rtmpParam, inParam, plan);
    }
    return out;
}

#define QL_INSTANTIATE_WHERE(T) template Array<uint> where<T>(const Array<T> &);
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_WHERE)
#undef QL_INSTANTIATE_WHERE

}  // namespace opencl
