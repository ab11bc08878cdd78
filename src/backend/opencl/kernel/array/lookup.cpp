// The launcher of the lookup kernels (declared in index.hpp).
#include <kernel/array/index.hpp>
#include <tables/instances.hpp>

#include <array/index_types.hpp>
#include <kernel/array/generators.hpp>
#include <kernel/array/line_bands.hpp>
#include <platform.hpp>
#include <tables/type_table.hpp>

#include <cstdint>
#include <string>
#include <type_traits>

namespace opencl {
namespace kernel {

namespace {

// A CPU device runs a work-group as a loop over its work-items and pays for
// each group: columns go in groups of this many.
constexpr size_t kCpuColumnGroup = 1024;
// The elements each work-item of the CPU form of a dense column gathers.
constexpr std::int64_t kCpuRun = 1024;

}  // namespace

template <typename in_t, typename idx_t>
void lookup(Param out, const Param in, const Param indices, const unsigned dim, const int) {
    static const ProgramSource trim{kernel_src::trim_index_cl, kernel_src::trim_index_cl_len};
    static const ProgramSource src{kernel_src::lookup_cl, kernel_src::lookup_cl_len};
    BuildOptions options;
    options.type<in_t>("in_t");
    options.type<idx_t>("idx_t");
    options.define("DIM", std::to_string(dim));
    if (std::is_floating_point_v<idx_t>) options.define("IDX_FLOAT");
    const dim_t *d = out.info.dims;
    if (dim == 0 && d[1] == 1 && d[2] == 1 && d[3] == 1) {
        if (cpuKernelForms() && out.info.strides[0] == 1) {
            options.define("RUN", std::to_string(kCpuRun));
            const LineLaunch l = lineLaunch(groupsOf(d[0], kCpuRun), busyItems());
            launch(getKernel("lookup", {trim, src}, "lookupRuns", options), cl::NDRange(l.global),
                   cl::NDRange(l.local), out, in, indices);
            return;
        }
        // A column (a flat image through a table, a vector of positions):
        // one long row of work-items per group.
        const size_t group = cpuKernelForms() ? kCpuColumnGroup : kTileX * kTileY;
        launch(getKernel("lookup", {trim, src}, "lookupColumn", options),
               cl::NDRange(groupsOf(d[0], group) * group), cl::NDRange(group), out, in, indices);
        return;
    }
    const TileRange t = tileRange(out.info);
    launch(getKernel("lookup", {trim, src}, "lookupND", options), t.global,
           cl::NDRange(kTileX, kTileY), out, in, indices, t.nBBS0, t.nBBS1);
}

QL_INSTANCES_PAIRS(lookup, QL_CODES(QL_TYPE_TABLE), QL_CODES(QL_INDEX_ARRAY_TYPES))

}  // namespace kernel
}  // namespace opencl
