// Connected-component labelling on the OpenCL backend, queued slice by slice
// without a wait between launches. A GPU runs the passes of the shared
// union-find rules (image/regions_rules.h, regions.cl) one work-item per row
// in groups of 64. A CPU device runs a group's work-items as a loop, so
// there a work-item walks a band of rows in memory order (regions_bands.cl,
// which finds roots with the shared rules too):
// a few bands per compute unit, each labelling its pixels in one pass with
// labels of its own, the seams between the bands joined four strips at a
// time, then a pass over the bands' labels and one over labels and pixels.
#include <image/regions.hpp>
#include <tables/instances.hpp>

#include <kernel/array/generators.hpp>
#include <kernel/array/line_bands.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <memory.hpp>
#include <tables/type_table.hpp>

#include <algorithm>

namespace opencl {

namespace kernel {

namespace {

// The slice at slice of the stack of p.
Param sliceOf(Param p, dim_t slice) {
    p.info.offset += slice * p.info.strides[2];
    return p;
}

// The passes of the shared rules, one work-item per row.
template <typename T>
void rowRegions(Param out, const Param in, const bool fullConn) {
    static const ProgramSource defs{kernel_src::regions_defs_cl, kernel_src::regions_defs_cl_len};
    static const ProgramSource rules{kernel_src::regions_rules_h, kernel_src::regions_rules_h_len};
    static const ProgramSource source{kernel_src::regions_cl, kernel_src::regions_cl_len};
    const dim_t d0 = in.info.dims[0], d1 = in.info.dims[1];
    const dim_t pixels = d0 * d1;
    BuildOptions opts;
    opts.type<T>();
    const cl::Program program = getProgram("regions", {defs, rules, source}, opts);
    cl::Kernel runs = threadKernel(program, "label_bands");
    cl::Kernel join = threadKernel(program, "join_strips");
    cl::Kernel roots = threadKernel(program, "find_roots");
    cl::Kernel scan = threadKernel(program, "scan_counts");
    cl::Kernel number = threadKernel(program, "number_roots");
    cl::Kernel labelKernel = threadKernel(program, "final_labels");
    constexpr size_t pixelGroup = 256;
    constexpr size_t rowGroup = 64;
    const cl::NDRange rows(groupsOf(d1, rowGroup) * rowGroup), rowLocal(rowGroup);
    ScratchBuffer parent(pixels * dim_t(sizeof(int)));
    ScratchBuffer root(pixels * dim_t(sizeof(int)));
    ScratchBuffer counts(d1 * dim_t(sizeof(int)));
    for (dim_t slice = 0; slice < in.info.dims[2]; ++slice) {
        const Param labels = sliceOf(out, slice), bin = sliceOf(in, slice);
        launch(runs, rows, rowLocal, parent.mem(), bin);
        for (dim_t span = 1; span < d1; span *= 2) {
            const size_t seams = groupsOf(d1 - span, size_t(2 * span));
            launch(join, cl::NDRange(groupsOf(dim_t(seams), rowGroup) * rowGroup), rowLocal,
                   parent.mem(), bin, int(span), int(fullConn));
        }
        launch(roots, rows, rowLocal, root.mem(), parent.mem(), bin, counts.mem());
        launch(scan, cl::NDRange(1), cl::NDRange(1), counts.mem(), int(d1));
        launch(number, rows, rowLocal, parent.mem(), root.mem(), bin, counts.mem());
        launch(labelKernel, cl::NDRange(groupsOf(pixels, pixelGroup) * pixelGroup),
               cl::NDRange(pixelGroup), labels, parent.mem(), root.mem(), bin);
    }
}

// The most seam pixels that one work-item joins in one launch: walking
// them costs about what a launch costs on a CPU device (a 640 x 480 slice
// has 29 seams of 640 pixels). Beyond them the seams are joined level by
// level, four strips a work-item.
constexpr dim_t kOneItemSeamPixels = 32768;

// The strips one work-item of the joins takes at each level: all of them,
// one launch, where their seams hold few pixels.
dim_t joinWays(dim_t bands, dim_t d0) {
    return (bands - 1) * d0 <= kOneItemSeamPixels ? std::max<dim_t>(bands, 2) : 4;
}

// One work-item per band of rows: a launch labels the bands, one for each
// level of seams joins them (one for all of them where they hold few
// pixels, joinWays), two number the regions.
template <typename T>
void bandRegions(Param out, const Param in, const bool fullConn) {
    static const ProgramSource defs{kernel_src::regions_defs_cl, kernel_src::regions_defs_cl_len};
    static const ProgramSource rules{kernel_src::regions_rules_h, kernel_src::regions_rules_h_len};
    static const ProgramSource source{kernel_src::regions_bands_cl,
                                      kernel_src::regions_bands_cl_len};
    const dim_t d0 = in.info.dims[0], d1 = in.info.dims[1];
    // The fewest rows of a band.
    constexpr std::int64_t minBandRows = 16;
    const dim_t band = lineBands(d1, 1, busyItems(), minBandRows).band;
    const dim_t bands = groupsOf(d1, size_t(band));
    const dim_t ways = joinWays(bands, d0);
    // The most labels a band makes: one at most every second pixel of a row.
    const dim_t stride = band * ((d0 + 1) / 2);
    const dim_t entries = bands * stride + 1;
    BuildOptions opts;
    opts.type<T>();
    const cl::Program program = getProgram("regions_bands", {defs, rules, source}, opts);
    cl::Kernel strips = threadKernel(program, "label_strips");
    cl::Kernel join = threadKernel(program, "join_strips");
    cl::Kernel count = threadKernel(program, "count_roots");
    cl::Kernel number = threadKernel(program, "band_labels");
    // Labels of 32 bits keep the pixels' labels in their own place until
    // they are numbered; the others in a buffer of their own.
    constexpr bool inPlace = sizeof(T) == sizeof(int);
    ScratchBuffer lab(inPlace ? 0 : d0 * d1 * dim_t(sizeof(int)));
    ScratchBuffer parent(entries * dim_t(sizeof(int)));
    ScratchBuffer into(entries * dim_t(sizeof(int)));
    ScratchBuffer made(bands * dim_t(sizeof(int)));
    ScratchBuffer roots(bands * dim_t(sizeof(int)));
    const cl::NDRange items(static_cast<size_t>(bands)), one(1);
    for (dim_t slice = 0; slice < in.info.dims[2]; ++slice) {
        const Param labels = sliceOf(out, slice), bin = sliceOf(in, slice);
        const cl_mem labMem = inPlace ? (*labels.data)() : lab.mem();
        const cl_long labOffset = inPlace ? labels.info.offset : 0;
        launch(strips, items, one, labMem, labOffset, parent.mem(), made.mem(), bin, int(band),
               int(stride), int(fullConn));
        for (dim_t span = band; span < d1; span *= ways)
            launch(join, cl::NDRange(groupsOf(d1 - span, size_t(ways * span))), one, parent.mem(),
                   labMem, labOffset, int(d0), int(d1), int(span), int(ways), int(fullConn));
        launch(count, items, one, into.mem(), parent.mem(), made.mem(), roots.mem(), int(bands),
               int(stride));
        launch(number, items, one, labels, labMem, labOffset, parent.mem(), into.mem(), made.mem(),
               roots.mem(), int(d0), int(d1), int(band), int(stride));
    }
}

}  // namespace

template <typename T>
void regions(Param out, const Param in, const bool fullConn) {
    if (in.info.dims[0] * in.info.dims[1] == 0) return;
    if (cpuKernelForms())
        bandRegions<T>(out, in, fullConn);
    else
        rowRegions<T>(out, in, fullConn);
}

QL_INSTANCES(regions, QL_REGIONS_TYPES)

}  // namespace kernel
}  // namespace opencl
