// The launcher of the matching program, one program per element type,
// distance type and distance kind.
#include <vision/nearest_neighbour.hpp>
#include <tables/instances.hpp>

#include <core/c_locale.hpp>
#include <kernel/array/generators.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <platform.hpp>
#include <tables/type_table.hpp>

#include <limits>
#include <sstream>
#include <type_traits>

namespace opencl {

namespace kernel {

namespace {

constexpr unsigned kThreads = 256;    // queries per work-group
constexpr unsigned kCpuThreads = 16;  // the same on a CPU device

template <typename To>
std::string largestText() {
    common::TextStream s;
    if constexpr (std::is_floating_point_v<To>) {
        s << (std::is_same_v<To, float> ? "FLT_MAX" : "DBL_MAX");
    } else {
        s << +std::numeric_limits<To>::max() << (std::is_signed_v<To> ? "L" : "UL");
    }
    return s.str();
}

}  // namespace

const char *matcherBackendName() { return "OpenCL"; }

template <typename T, typename To>
void nearestNeighbour(Param idx, Param dist, Param sums, const Param query, const Param train,
                      const unsigned nDist, const int distType) {
    static const ProgramSource defs{kernel_src::nearest_neighbour_defs_cl,
                                    kernel_src::nearest_neighbour_defs_cl_len};
    static const ProgramSource rules{kernel_src::match_rules_h, kernel_src::match_rules_h_len};
    static const ProgramSource source{kernel_src::nearest_neighbour_cl,
                                      kernel_src::nearest_neighbour_cl_len};
    BuildOptions opts;
    opts.type<T>("T").define("To", typeName<To>()).define("S", typeName<MatchSum<T>>());
    opts.define("KIND", std::to_string(distType)).define("TO_MAX", largestText<To>());
    if (std::is_floating_point_v<T>) opts.define("IS_FLOAT");
    if (std::is_unsigned_v<T>) opts.define("IS_UNSIGNED");
    const unsigned nquery = unsigned(query.info.dims[0]);
    // A CPU device takes one query per work-item in small groups, so that a
    // thousand queries keep every core busy, with no staging.
    if (cpuKernelForms()) {
        launch(
            getKernel("nearest_neighbour", {defs, rules, source}, "nearestNeighbourBlocks", opts),
            cl::NDRange(groupsOf(nquery, kCpuThreads) * kCpuThreads), cl::NDRange(kCpuThreads), idx,
            dist, sums, query, train, nDist);
        return;
    }
    cl::Kernel kern =
        getKernel("nearest_neighbour", {defs, rules, source}, "nearestNeighbour", opts);
    const unsigned len = unsigned(query.info.dims[1]);
    // The program declares no local variables of its own, so the device's
    // whole local memory is left for the tile.
    const MatchTile t = matchTile(deviceAt(-1).getInfo<CL_DEVICE_LOCAL_MEM_SIZE>(), len, sizeof(T));
    const size_t groups = (size_t(nquery) + kThreads - 1) / kThreads;
    // A local argument takes at least one element, staged or not.
    launch(kern, cl::NDRange(groups * kThreads), cl::NDRange(kThreads), idx, dist, sums, query,
           train, nDist, t.tile, t.staged ? 1 : 0, cl::Local(t.staged ? t.bytes : sizeof(T)));
}

QL_NEAREST_NEIGHBOUR_INSTANCES(nearestNeighbour)

}  // namespace kernel
}  // namespace opencl
