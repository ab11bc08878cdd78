// The launchers of the SUSAN program (susan.cl, after the neighbour maximum
// it shares with the CUDA kernels): one build per element type and radius;
// the responses and the counter are buffers of one call.
#include <vision/corners.hpp>
#include <tables/instances.hpp>

#include <kernel/array/generators.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <memory.hpp>
#include <core/err_common.hpp>
#include <err_opencl.hpp>
#include <platform.hpp>
#include <tables/type_table.hpp>

#include <string>
#include <type_traits>

namespace opencl {

namespace kernel {

// Finds corners in a 2-D array on the device and returns how many the kernels counted. The first
// kernel fills a scratch buffer with responses; the second reads it and gets x, y and score as
// outputs, with a counter that starts at zero. Both come from one program, and the launches must
// keep this order.
template <typename T>
unsigned susanCorners(Param x, Param y, Param score, Param in, unsigned radius, float diffThr,
                      float geomThr, unsigned edge) {
    static const ProgramSource defs{kernel_src::susan_defs_cl, kernel_src::susan_defs_cl_len};
    static const ProgramSource rules{kernel_src::neighbour_rules_h,
                                     kernel_src::neighbour_rules_h_len};
    static const ProgramSource source{kernel_src::susan_cl, kernel_src::susan_cl_len};
    BuildOptions opts;
    opts.type<T>()
        .define("RADIUS", std::to_string(radius))
        .define("IS_FLOAT", std::is_floating_point<T>::value ? "1" : "0");
    const cl::Program program = getProgram("susan", {defs, rules, source}, opts);
    cl::Kernel respond = threadKernel(program, "susan_responses");
    cl::Kernel maxima = threadKernel(program, "non_maximal");

    const unsigned d0 = unsigned(in.info.dims[0]), d1 = unsigned(in.info.dims[1]);
    const unsigned capacity = unsigned(x.info.dims[0]);
    // Widening to dim_t before multiplying keeps the size from wrapping at 32 bits.
    ScratchBuffer responses(dim_t(d0) * d1 * dim_t(sizeof(T)));
    constexpr size_t group = 16;
    // A group's local tile has radius extra elements on both sides: radius 3 gives 16 + 6 = 22, so
    // 484 elements.
    const size_t side = group + 2 * size_t(radius);
    // The signed subtraction gives -1, not a huge unsigned count, for d0 = 5 and edge = 3.
    launch(respond,
           cl::NDRange(groupsOf(dim_t(d0) - 2 * dim_t(edge), group) * group,
                       groupsOf(dim_t(d1) - 2 * dim_t(edge), group) * group),
           cl::NDRange(group, group), responses.mem(), (*in.data)(), unsigned(in.info.offset), d0,
           d1, diffThr, geomThr, edge, cl::Local(side * side * sizeof(T)));

    // One wider than edge: for d0 = 100 and edge = 3, groupsOf gets 94 above but 92 below.
    const unsigned r = edge + 1;
    ScratchBuffer counter(sizeof(unsigned));
    unsigned found = 0;
    QL_CL_GUARD(
        activeQueue().enqueueWriteBuffer(*counter.buffer, CL_TRUE, 0, sizeof(unsigned), &found));
    // Only in has its offset passed on; x, y and score go as bare buffers.
    launch(maxima,
           cl::NDRange(groupsOf(dim_t(d0) - 2 * dim_t(r), group) * group,
                       groupsOf(dim_t(d1) - 2 * dim_t(r), group) * group),
           cl::NDRange(group, group), (*x.data)(), (*y.data)(), (*score.data)(), counter.mem(), d0,
           d1, responses.mem(), edge, capacity);
    QL_CL_GUARD(
        activeQueue().enqueueReadBuffer(*counter.buffer, CL_TRUE, 0, sizeof(unsigned), &found));
    return found;
}

QL_INSTANCES(susanCorners, QL_SUSAN_TYPES)

}  // namespace kernel
}  // namespace opencl
