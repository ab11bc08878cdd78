// The launchers of the per-feature kernels of the oriented binary feature
// detector on the OpenCL backend: one program per element type, built from
// the sampling pattern (vision/orb_pattern.h), the per-feature steps shared
// with the CUDA kernels (vision/orb_rules.h), the CPU ranking
// (corner_order.cl) and orb.cl.
#include <vision/orb.hpp>
#include <tables/instances.hpp>

#include <kernel/array/generators.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <memory.hpp>
#include <platform.hpp>
#include <tables/type_table.hpp>

#include <string>

namespace opencl {

namespace kernel {

namespace {

constexpr size_t kLanes = 16;
constexpr size_t kGatherItems = 256;
// Features per work-group of the ranking: small groups, so that a few
// thousand features spread over every core of a CPU device.
constexpr size_t kRankItems = 64;
// Features per work-group of a CPU device, which runs each group on one
// core: small, so that a level's thousand features keep every core busy.
constexpr size_t kCpuFeatures = 16;

// The program's kernel of that name, for element type T (the gather, which
// reads no image, from the float program).
template <typename T>
cl::Kernel orbKernel(const char *name) {
    static const ProgramSource pattern{kernel_src::orb_pattern_h, kernel_src::orb_pattern_h_len};
    static const ProgramSource defs{kernel_src::orb_defs_cl, kernel_src::orb_defs_cl_len};
    static const ProgramSource rules{kernel_src::orb_rules_h, kernel_src::orb_rules_h_len};
    static const ProgramSource order{kernel_src::corner_order_cl, kernel_src::corner_order_cl_len};
    static const ProgramSource source{kernel_src::orb_cl, kernel_src::orb_cl_len};
    BuildOptions opts;
    opts.define("T", typeName<T>());
    if (isDoubleType<T>()) opts.define("USE_DOUBLE");
    return getKernel("orb", {pattern, defs, rules, order, source}, name, opts);
}

// A feature per row of 16 lanes.
cl::NDRange featureRows(unsigned n) { return cl::NDRange(groupsOf(n, kLanes) * kLanes, kLanes); }

// Launches the image kernel name for n features: on a CPU device, which runs
// local memory and barriers as loops over the work-items, its form name_items
// with one work-item per feature; elsewhere a feature per row of 16 lanes.
template <typename T, typename... Args>
void launchPerFeature(const std::string &name, unsigned n, const Args &...args) {
    if (cpuKernelForms()) {
        launch(orbKernel<T>((name + "_items").c_str()),
               cl::NDRange(groupsOf(n, kCpuFeatures) * kCpuFeatures), cl::NDRange(kCpuFeatures),
               args...);
        return;
    }
    launch(orbKernel<T>(name.c_str()), featureRows(n), cl::NDRange(kLanes, kLanes), args...);
}

}  // namespace

template <typename T>
void orbHarris(Param score, const Param x, const Param y, unsigned n, const Param image,
               unsigned block, float k, unsigned patch) {
    launchPerFeature<T>("harris_response", n, score, x, y, n, image, block, k, patch);
}

void orbGather(Param xOut, Param yOut, const Param xIn, const Param yIn, const Param order,
               unsigned n) {
    launch(orbKernel<float>("keep_features"), cl::NDRange(groupsOf(n, kGatherItems) * kGatherItems),
           cl::NDRange(kGatherItems), xOut, yOut, xIn, yIn, order, n);
}

void orbKeys(Param key, const Param response, const Param x, const Param y, unsigned n,
             unsigned d0) {
    launch(orbKernel<float>("rank_keys"), cl::NDRange(groupsOf(n, kGatherItems) * kGatherItems),
           cl::NDRange(kGatherItems), key, response, x, y, n, d0);
}

void orbRank(Param score, Param xOut, Param yOut, const Param response, const Param key,
             const Param xIn, const Param yIn, unsigned found, unsigned n) {
    launch(orbKernel<float>("rank_features"), cl::NDRange(groupsOf(found, kRankItems) * kRankItems),
           cl::NDRange(kRankItems), score, xOut, yOut, response, key, xIn, yIn, found, n);
}

bool orbRankSorted(Param score, Param xOut, Param yOut, const Param response, const Param xIn,
                   const Param yIn, unsigned found, unsigned n, unsigned d0) {
    if (!cpuKernelForms()) return false;
    // Two lists of keys and of corner indices: the radix passes move the
    // corners from one to the other and back.
    ScratchBuffer keys(dim_t(found) * 2 * dim_t(sizeof(cl_ulong))),
        order(dim_t(found) * 2 * dim_t(sizeof(cl_uint)));
    launch(orbKernel<float>("rank_sorted"), cl::NDRange(1), cl::NDRange(1), score, xOut, yOut,
           response, xIn, yIn, found, n, d0, keys.mem(), order.mem());
    return true;
}

template <typename T>
void orbAngle(Param orientation, const Param x, const Param y, unsigned n, const Param image,
              unsigned patch) {
    launchPerFeature<T>("centroid_angle", n, orientation, x, y, n, image, patch);
}

template <typename T>
void orbDescribe(Param desc, Param x, Param y, const Param orientation, Param size, unsigned n,
                 const Param image, float scale, unsigned patch) {
    launchPerFeature<T>("extract_orb", n, desc, x, y, orientation, size, n, image, scale, patch);
}

template <typename T>
bool orbAngleDescribe(Param orientation, Param desc, Param x, Param y, Param size, unsigned n,
                      const Param image, const Param described, float scale, unsigned patch) {
    if (!cpuKernelForms()) return false;
    launch(orbKernel<T>("angle_describe_items"),
           cl::NDRange(groupsOf(n, kCpuFeatures) * kCpuFeatures), cl::NDRange(kCpuFeatures),
           orientation, desc, x, y, size, n, image, described, scale, patch);
    return true;
}

QL_INSTANCES(orbHarris, QL_ORB_TYPES)
QL_INSTANCES(orbAngle, QL_ORB_TYPES)
QL_INSTANCES(orbDescribe, QL_ORB_TYPES)
QL_INSTANCES(orbAngleDescribe, QL_ORB_TYPES)

}  // namespace kernel
}  // namespace opencl
