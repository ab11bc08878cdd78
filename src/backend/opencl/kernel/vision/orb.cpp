// The launchers of the per-feature kernels of the oriented binary feature
// detector on the OpenCL backend: one program per element type, built from
// the sampling pattern (vision/orb_pattern.h) and orb.cl.
#include <vision/orb.hpp>
#include <tables/instances.hpp>

#include <kernel/generators.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <platform.hpp>
#include <tables/type_table.hpp>

#include <string>

namespace opencl {

namespace kernel {

namespace {

constexpr size_t kLanes = 16;
constexpr size_t kGatherItems = 256;

// The program's kernel of that name, for element type T (the gather, which
// reads no image, from the float program).
template <typename T>
cl::Kernel orbKernel(const char *name) {
    static const ProgramSource pattern{kernel_src::orb_pattern_h, kernel_src::orb_pattern_h_len};
    static const ProgramSource source{kernel_src::orb_cl, kernel_src::orb_cl_len};
    BuildOptions opts;
    opts.define("T", typeName<T>());
    if (isDoubleType<T>()) opts.define("USE_DOUBLE");
    return getKernel("orb", {pattern, source}, name, opts);
}

// A feature per row of 16 lanes.
cl::NDRange featureRows(unsigned n) { return cl::NDRange(groupsOf(n, kLanes) * kLanes, kLanes); }

}  // namespace

template <typename T>
void orbHarris(Param score, const Param x, const Param y, unsigned n, const Param image,
               unsigned block, float k, unsigned patch) {
    if (activeDeviceType() == CL_DEVICE_TYPE_CPU) {
        launch(orbKernel<T>("harris_response_items"),
               cl::NDRange(groupsOf(n, kGatherItems) * kGatherItems), cl::NDRange(kGatherItems),
               score, x, y, n, image, block, k, patch);
        return;
    }
    launch(orbKernel<T>("harris_response"), featureRows(n), cl::NDRange(kLanes, kLanes), score, x,
           y, n, image, block, k, patch);
}

void orbGather(Param xOut, Param yOut, const Param xIn, const Param yIn, const Param order,
               unsigned n) {
    launch(orbKernel<float>("keep_features"), cl::NDRange(groupsOf(n, kGatherItems) * kGatherItems),
           cl::NDRange(kGatherItems), xOut, yOut, xIn, yIn, order, n);
}

template <typename T>
void orbAngle(Param orientation, const Param x, const Param y, unsigned n, const Param image,
              unsigned patch) {
    launch(orbKernel<T>("centroid_angle"), featureRows(n), cl::NDRange(kLanes, kLanes), orientation,
           x, y, n, image, patch);
}

template <typename T>
void orbDescribe(Param desc, Param x, Param y, const Param orientation, Param size, unsigned n,
                 const Param image, float scale, unsigned patch) {
    launch(orbKernel<T>("extract_orb"), featureRows(n), cl::NDRange(kLanes, kLanes), desc, x, y,
           orientation, size, n, image, scale, patch);
}

QL_INSTANCES(orbHarris, QL_ORB_TYPES)
QL_INSTANCES(orbAngle, QL_ORB_TYPES)
QL_INSTANCES(orbDescribe, QL_ORB_TYPES)

}  // namespace kernel
}  // namespace opencl
