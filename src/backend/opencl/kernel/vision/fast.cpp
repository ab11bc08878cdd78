// The launcher of the FAST program (fast.cl, with the CPU form's ranking of
// corner_order.cl): one build per element type, arc length and suppression
// switch; the score map, the per-tile counts and offsets and the total are
// buffers of one call.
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

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>

namespace opencl {

namespace kernel {

namespace {

Array<float> cornerArray(unsigned n) { return emptyArray<float>(ql::dim4(dim_t(n), 1, 1, 1)); }

cl_mem bufferOf(const Array<float> &a) {
    const Param p = a;
    return (*p.data)();
}

unsigned readCount(const ScratchBuffer &total) {
    unsigned found = 0;
    QL_CL_GUARD(
        activeQueue().enqueueReadBuffer(*total.buffer, CL_TRUE, 0, sizeof(unsigned), &found));
    return found;
}

// The first count elements of list, as a view: no copy queued behind the
// count's read.
Array<float> firstOf(const Array<float> &list, unsigned count) {
    const ql::dim4 dims(dim_t(count), 1, 1, 1),
        strides(1, dim_t(count), dim_t(count), dim_t(count));
    return Array<float>(list, dims, 0, strides);
}

// A CPU device runs local memory and barriers as loops over the work-items:
// one work-item per 64 x 64 tile scores, suppresses, counts and writes its
// corners into slots of lists of budget elements, whose first
// min(found, budget) elements are the result. Its counters are the queue's
// zeroed ones, which the launch sets back to zero, so the launch and the read
// of the count are the only commands. With ranked, the last tile also puts
// the corners in their order into lists of their own when the budget holds
// them all, and *ranked says whether it did. Returns the number found.
unsigned cpuCorners(Array<float> &x, Array<float> &y, Array<float> &score,
                    const cl::Program &program, Param in, float thr, unsigned budget, unsigned edge,
                    bool *ranked) {
    constexpr size_t kApronTable = 66 * 66 * sizeof(float);
    const size_t tilesX = groupsOf(in.info.dims[0], 64), tilesY = groupsOf(in.info.dims[1], 64);
    ScratchBuffer work(dim_t(tilesX * tilesY * kApronTable)), total(sizeof(unsigned));
    Array<float> xs = cornerArray(budget), ys = cornerArray(budget), ss = cornerArray(budget);
    // The ranking's lists, and its keys and corner indices, two lists each
    // (a list of one element where there is no ranking).
    const unsigned ranks = ranked ? budget : 1u;
    Array<float> rx = cornerArray(ranks), ry = cornerArray(ranks), rs = cornerArray(ranks);
    ScratchBuffer keys(dim_t(ranks) * 2 * dim_t(sizeof(cl_ulong))),
        order(dim_t(ranks) * 2 * dim_t(sizeof(cl_uint)));
    launch(threadKernel(program, "corners_tiles"), cl::NDRange(tilesX, tilesY), cl::NDRange(1, 1),
           bufferOf(xs), bufferOf(ys), bufferOf(ss), zeroedCounters(2), total.mem(), work.mem(), in,
           thr, edge, budget, cl_uint(ranked ? 1 : 0), bufferOf(rx), bufferOf(ry), bufferOf(rs),
           keys.mem(), order.mem());
    const unsigned found = readCount(total);
    const unsigned count = std::min(found, budget);
    if (ranked) *ranked = count > 0 && found <= budget;
    if (count == 0) return 0;
    const bool inOrder = ranked && *ranked;
    x = firstOf(inOrder ? rx : xs, count);
    y = firstOf(inOrder ? ry : ys, count);
    score = firstOf(inOrder ? rs : ss, count);
    return found;
}

}  // namespace

template <typename T>
unsigned fastCorners(Array<float> &x, Array<float> &y, Array<float> &score, Param in, float thr,
                     unsigned arcLength, bool nonMax, unsigned capacity, unsigned edge,
                     bool *ranked) {
    if (ranked) *ranked = false;
    if (arcLength < 9 || arcLength > 16)
        QL_ERROR("FAST arcs have 9 to 16 pixels", QL_ERR_INVALID_ARGUMENT);
    static const ProgramSource defs{kernel_src::fast_defs_cl, kernel_src::fast_defs_cl_len};
    static const ProgramSource neighbour{kernel_src::neighbour_rules_h,
                                         kernel_src::neighbour_rules_h_len};
    static const ProgramSource rules{kernel_src::fast_rules_h, kernel_src::fast_rules_h_len};
    static const ProgramSource orbDefs{kernel_src::orb_defs_cl, kernel_src::orb_defs_cl_len};
    static const ProgramSource orbRules{kernel_src::orb_rules_h, kernel_src::orb_rules_h_len};
    static const ProgramSource order{kernel_src::corner_order_cl, kernel_src::corner_order_cl_len};
    static const ProgramSource source{kernel_src::fast_cl, kernel_src::fast_cl_len};
    // The test compares in a type that holds every value of T exactly.
    const bool wide = sizeof(T) >= 4 && !std::is_same<T, float>::value;
    BuildOptions opts;
    opts.type<T>()
        .define("ARC_LENGTH", std::to_string(arcLength))
        .define("NONMAX", nonMax ? "1" : "0")
        .define("FAST_REAL", wide ? "double" : "float");
    if (wide && !std::is_same<T, double>::value) opts.define("USE_DOUBLE");
    // 8-bit pixels take a test of their own in the CPU form (fast.cl).
    if (std::is_same<T, uchar>::value) opts.define("FAST_BYTES");
    const cl::Program program =
        getProgram("fast", {defs, neighbour, rules, orbDefs, orbRules, order, source}, opts);
    if (cpuKernelForms()) return cpuCorners(x, y, score, program, in, thr, capacity, edge, ranked);

    ScratchBuffer total(sizeof(unsigned));
    const unsigned zero = 0;
    QL_CL_GUARD(activeQueue().enqueueFillBuffer(*total.buffer, zero, 0, sizeof(unsigned)));

    const dim_t d0 = in.info.dims[0], d1 = in.info.dims[1];
    const size_t tilesX = groupsOf(d0, 64), tilesY = groupsOf(d1, 64);
    ScratchBuffer scores(d0 * d1 * dim_t(sizeof(float)));

    std::unique_ptr<ScratchBuffer> flagMap;
    if (nonMax) flagMap.reset(new ScratchBuffer(d0 * d1 * dim_t(sizeof(float))));
    const cl_mem flags = nonMax ? flagMap->mem() : scores.mem();
    constexpr size_t group = 16;
    launch(threadKernel(program, "locate_features"),
           cl::NDRange(groupsOf(d0 - 2 * dim_t(edge), group) * group,
                       groupsOf(d1 - 2 * dim_t(edge), group) * group),
           cl::NDRange(group, group), in, scores.mem(), thr, edge,
           cl::Local(size_t(group + 6) * (group + 6) * sizeof(T)));

    const cl::NDRange global(tilesX * 32, tilesY * 8), local(32, 8);
    ScratchBuffer tileCounts(dim_t(tilesX * tilesY * sizeof(unsigned))),
        tileOffsets(dim_t(tilesX * tilesY * sizeof(unsigned)));
    launch(threadKernel(program, "non_max_counts"), global, local, tileCounts.mem(),
           tileOffsets.mem(), total.mem(), flags, scores.mem(), in.info, edge);
    // The lists are made after the count: every corner found is stored.
    const unsigned count = readCount(total);
    if (count == 0) return 0;

    Array<float> xs = cornerArray(count), ys = cornerArray(count), ss = cornerArray(count);
    launch(threadKernel(program, "get_features"), global, local, bufferOf(xs), bufferOf(ys),
           bufferOf(ss), flags, tileCounts.mem(), tileOffsets.mem(), in.info, count, edge);
    x = xs;
    y = ys;
    score = ss;
    return count;
}

QL_INSTANCES(fastCorners, QL_FAST_TYPES)

}  // namespace kernel
}  // namespace opencl
