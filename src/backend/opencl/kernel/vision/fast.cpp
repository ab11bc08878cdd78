// The launcher of the FAST program (fast.cl): one build per element type,
// arc length and suppression switch; the score map, the per-tile counts and
// offsets and the total are buffers of one call.
#include <vision/corners.hpp>
#include <tables/instances.hpp>

#include <kernel/generators.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <memory.hpp>
#include <core/err_common.hpp>
#include <err_opencl.hpp>
#include <platform.hpp>
#include <tables/type_table.hpp>

#include <algorithm>
#include <memory>
#include <string>

namespace opencl {

namespace kernel {

template <typename T>
unsigned fastCorners(Array<float> &x, Array<float> &y, Array<float> &score, Param in, float thr,
                     unsigned arcLength, bool nonMax, unsigned budget, unsigned edge) {
    if (arcLength < 9 || arcLength > 16)
        QL_ERROR("FAST arcs have 9 to 16 pixels", QL_ERR_INVALID_ARGUMENT);
    static const ProgramSource defs{kernel_src::fast_defs_cl, kernel_src::fast_defs_cl_len};
    static const ProgramSource neighbour{kernel_src::neighbour_rules_h,
                                         kernel_src::neighbour_rules_h_len};
    static const ProgramSource rules{kernel_src::fast_rules_h, kernel_src::fast_rules_h_len};
    static const ProgramSource source{kernel_src::fast_cl, kernel_src::fast_cl_len};
    BuildOptions opts;
    opts.type<T>()
        .define("ARC_LENGTH", std::to_string(arcLength))
        .define("NONMAX", nonMax ? "1" : "0");
    const cl::Program program = getProgram("fast", {defs, neighbour, rules, source}, opts);
    cl::Kernel locate = threadKernel(program, "locate_features");
    cl::Kernel counts = threadKernel(program, "non_max_counts");
    cl::Kernel gather = threadKernel(program, "get_features");

    const dim_t d0 = in.info.dims[0], d1 = in.info.dims[1];
    ScratchBuffer scores(d0 * d1 * dim_t(sizeof(float)));
    std::unique_ptr<ScratchBuffer> flagMap;
    if (nonMax) flagMap.reset(new ScratchBuffer(d0 * d1 * dim_t(sizeof(float))));
    const cl_mem flags = nonMax ? flagMap->mem() : scores.mem();

    constexpr size_t group = 16;
    if (activeDeviceType() == CL_DEVICE_TYPE_CPU) {
        // A CPU device runs local memory and barriers as loops over the
        // work-items: the segment test by rows instead.
        cl::Kernel rows = threadKernel(program, "locate_rows");
        constexpr size_t rowGroup = 8;
        launch(rows, cl::NDRange(groupsOf(d1 - 2 * dim_t(edge), rowGroup) * rowGroup),
               cl::NDRange(rowGroup), in, scores.mem(), thr, edge);
    } else {
        launch(locate,
               cl::NDRange(groupsOf(d0 - 2 * dim_t(edge), group) * group,
                           groupsOf(d1 - 2 * dim_t(edge), group) * group),
               cl::NDRange(group, group), in, scores.mem(), thr, edge,
               cl::Local(size_t(group + 6) * (group + 6) * sizeof(T)));
    }

    const size_t tilesX = groupsOf(d0, 64), tilesY = groupsOf(d1, 64);
    const cl::NDRange tileGlobal(tilesX * 32, tilesY * 8), tileLocal(32, 8);
    ScratchBuffer total(sizeof(unsigned)), tileCounts(dim_t(tilesX * tilesY * sizeof(unsigned))),
        tileOffsets(dim_t(tilesX * tilesY * sizeof(unsigned)));
    unsigned found = 0;
    QL_CL_GUARD(
        activeQueue().enqueueWriteBuffer(*total.buffer, CL_TRUE, 0, sizeof(unsigned), &found));
    Param image = in;
    const bool cpu = activeDeviceType() == CL_DEVICE_TYPE_CPU;
    // On a CPU device one work-item walks each tile.
    if (cpu) {
        counts = threadKernel(program, "non_max_counts_tiles");
        gather = threadKernel(program, "get_features_tiles");
    }
    const cl::NDRange global = cpu ? cl::NDRange(tilesX, tilesY) : tileGlobal;
    const cl::NDRange local = cpu ? cl::NDRange(1, 1) : tileLocal;
    launch(counts, global, local, tileCounts.mem(), tileOffsets.mem(), total.mem(), flags,
           scores.mem(), image.info, edge);
    QL_CL_GUARD(
        activeQueue().enqueueReadBuffer(*total.buffer, CL_TRUE, 0, sizeof(unsigned), &found));
    const unsigned count = std::min(found, budget);
    if (count == 0) return 0;

    Array<float> xs = emptyArray<float>(ql::dim4(dim_t(count), 1, 1, 1)),
                 ys = emptyArray<float>(ql::dim4(dim_t(count), 1, 1, 1)),
                 ss = emptyArray<float>(ql::dim4(dim_t(count), 1, 1, 1));
    const Param px = xs, py = ys, ps = ss;
    launch(gather, global, local, (*px.data)(), (*py.data)(), (*ps.data)(), flags, tileCounts.mem(),
           tileOffsets.mem(), image.info, count, edge);
    x = xs;
    y = ys;
    score = ss;
    return count;
}

QL_INSTANCES(fastCorners, QL_FAST_TYPES)

}  // namespace kernel
}  // namespace opencl
