// The launcher of the matching program, one program per element type,
// distance type and distance kind.
#include <vision/nearest_neighbour.hpp>
#include <tables/instances.hpp>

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
    std::ostringstream s;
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
    cl::Kernel kern =
        getKernel("nearest_neighbour", {defs, rules, source}, "nearestNeighbour", opts);
    const unsigned nquery = unsigned(query.info.dims[0]);
    const unsigned len = unsigned(query.info.dims[1]);
    // The program declares no local variables of its own, so the device's
    // whole local memory is left for the tile.
    const MatchTile t = matchTile(deviceAt(-1).getInfo<CL_DEVICE_LOCAL_MEM_SIZE>(), len, sizeof(T));
    // A CPU device reads the training set through its caches, so nothing is
    // staged there, and it runs each work-group on one core: small groups,
    // so that a thousand queries keep every core busy.
    const bool cpu = activeDeviceType() == CL_DEVICE_TYPE_CPU;
    const bool staged = t.staged && !cpu;
    const size_t threads = cpu ? kCpuThreads : kThreads;
    const size_t groups = (size_t(nquery) + threads - 1) / threads;
    // A local argument takes at least one element, staged or not.
    launch(kern, cl::NDRange(groups * threads), cl::NDRange(threads), idx, dist, sums, query, train,
           nDist, t.tile, staged ? 1 : 0, cl::Local(staged ? t.bytes : sizeof(T)));
}

QL_NEAREST_NEIGHBOUR_INSTANCES(nearestNeighbour)

}  // namespace kernel
}  // namespace opencl
