// Connected-component labelling on the OpenCL backend: the passes of the
// shared union-find rules (image/regions_rules.h), queued slice by slice
// without a wait between them. A GPU runs the row passes one work-item per
// row in groups of 64; a CPU device runs each group's work-items as a loop,
// so that one row per work-item walks 64 rows side by side, a stride of a
// row apart; there each work-item walks a band of rows in memory order, a
// few bands per compute unit, and the seams join bands from the start.
#include <image/regions.hpp>
#include <tables/instances.hpp>

#include <kernel/array/generators.hpp>
#include <kernel/array/line_bands.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <memory.hpp>
#include <tables/type_table.hpp>

namespace opencl {

namespace kernel {

template <typename T>
void regions(Param out, const Param in, const bool fullConn) {
    static const ProgramSource defs{kernel_src::regions_defs_cl, kernel_src::regions_defs_cl_len};
    static const ProgramSource rules{kernel_src::regions_rules_h, kernel_src::regions_rules_h_len};
    static const ProgramSource source{kernel_src::regions_cl, kernel_src::regions_cl_len};
    const dim_t d0 = in.info.dims[0], d1 = in.info.dims[1];
    const dim_t pixels = d0 * d1;
    if (pixels == 0) return;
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
    // The fewest rows of a band on a CPU device.
    constexpr std::int64_t minBandRows = 16;
    const bool cpu = cpuKernelForms();
    const dim_t band = cpu ? lineBands(d1, 1, busyItems(), minBandRows).band : 1;
    const size_t rowGroup = cpu ? 1 : 64;
    const cl::NDRange rows(groupsOf(groupsOf(d1, size_t(band)), rowGroup) * rowGroup),
        rowLocal(rowGroup);
    ScratchBuffer parent(pixels * dim_t(sizeof(int)));
    ScratchBuffer root(pixels * dim_t(sizeof(int)));
    ScratchBuffer counts(d1 * dim_t(sizeof(int)));
    for (dim_t slice = 0; slice < in.info.dims[2]; ++slice) {
        Param labels = out;
        labels.info.offset = out.info.offset + slice * out.info.strides[2];
        Param bin = in;
        bin.info.offset = in.info.offset + slice * in.info.strides[2];
        launch(runs, rows, rowLocal, parent.mem(), bin, int(band), int(fullConn));
        for (dim_t span = band; span < d1; span *= 2) {
            const size_t seams = groupsOf(d1 - span, size_t(2 * span));
            launch(join, cl::NDRange(groupsOf(dim_t(seams), rowGroup) * rowGroup), rowLocal,
                   parent.mem(), bin, int(span), int(fullConn));
        }
        launch(roots, rows, rowLocal, root.mem(), parent.mem(), bin, counts.mem(), int(band),
               int(fullConn));
        launch(scan, cl::NDRange(1), cl::NDRange(1), counts.mem(), int(d1));
        launch(number, rows, rowLocal, parent.mem(), root.mem(), bin, counts.mem(), int(band));
        launch(labelKernel, cl::NDRange(groupsOf(pixels, pixelGroup) * pixelGroup),
               cl::NDRange(pixelGroup), labels, parent.mem(), root.mem(), bin);
    }
}

QL_INSTANCES(regions, QL_REGIONS_TYPES)

}  // namespace kernel
}  // namespace opencl
