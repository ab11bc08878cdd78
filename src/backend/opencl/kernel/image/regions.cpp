// Connected-component labelling on the OpenCL backend: the step that runs the
// labelling kernels slice by slice, and the renumbering table, built from
// the converged labels sorted and scanned with Boost.Compute.
#include <image/regions.hpp>
#include <tables/instances.hpp>

#include <kernel/compute_run.hpp>
#include <kernel/generators.hpp>
#include <kernel/launch.hpp>
#include <memory.hpp>
#include <tables/type_table.hpp>

#include <boost/compute/algorithm/exclusive_scan.hpp>
#include <boost/compute/algorithm/sort.hpp>

#include <string>
#include <type_traits>

namespace opencl {

namespace kernel_src {
extern const char regions_cl[];
extern const size_t regions_cl_len;
}  // namespace kernel_src

namespace kernel {

namespace {

// The value a background label takes in a minimum, as program text.
template <typename T>
std::string noLabelText() {
    if (std::is_floating_point<T>::value) return "INFINITY";
    if (std::is_same<T, int>::value) return "2147483647";
    if (std::is_same<T, unsigned>::value) return "4294967295u";
    if (std::is_same<T, short>::value) return "32767";
    return "65535";
}

}  // namespace

template <typename T>
void regions(Param out, const Param in, const bool fullConn) {
    static const ProgramSource source{kernel_src::regions_cl, kernel_src::regions_cl_len};
    using CT = ComputeType<T>;
    const dim_t d0 = in.info.dims[0], d1 = in.info.dims[1];
    const dim_t pixels = d0 * d1;
    if (pixels == 0) return;
    BuildOptions opts;
    opts.define("T", typeName<T>()).define("NO_LABEL", noLabelText<T>());
    if (fullConn) opts.define("FULL_CONN");
    if (isDoubleType<T>()) opts.define("USE_DOUBLE");
    const std::string key = "regions";
    cl::Kernel initial = getKernel(key, {source}, "initial_label", opts);
    cl::Kernel update = getKernel(key, {source}, "update_equiv", opts);
    cl::Kernel presence = getKernel(key, {source}, "label_presence", opts);
    cl::Kernel relabelKernel = getKernel(key, {source}, "final_relabel", opts);
    const cl::NDRange local(16, 16);
    const cl::NDRange global(groupsOf(d0, 32) * 16, groupsOf(d1, 32) * 16);
    ScratchBuffer flag(sizeof(int));
    ScratchBuffer sorted(pixels * dim_t(sizeof(T)));
    ScratchBuffer present((pixels + 1) * dim_t(sizeof(T)));
    ScratchBuffer table((pixels + 1) * dim_t(sizeof(T)));
    for (dim_t slice = 0; slice < in.info.dims[2]; ++slice) {
        Param labels = out;
        labels.info.offset = out.info.offset + slice * out.info.strides[2];
        Param bin = in;
        bin.info.offset = in.info.offset + slice * in.info.strides[2];
        launch(initial, global, local, labels, bin);
        int more = 1;
        while (more != 0) {
            more = 0;
            QL_CL_GUARD(
                activeQueue().enqueueWriteBuffer(*flag.buffer, CL_TRUE, 0, sizeof(int), &more));
            launch(update, global, local, labels, flag.mem());
            QL_CL_GUARD(
                activeQueue().enqueueReadBuffer(*flag.buffer, CL_TRUE, 0, sizeof(int), &more));
        }
        // The table: entry L is the number of label values below L that
        // occur, the background value counted always (label_presence).
        QL_CL_GUARD(activeQueue().enqueueCopyBuffer(*labels.data, *sorted.buffer,
                                                    size_t(labels.info.offset) * sizeof(T), 0,
                                                    size_t(pixels) * sizeof(T)));
        runCompute([&](bc::command_queue &queue) {
            const bc::buffer buffer(sorted.mem(), true);
            bc::sort(bc::make_buffer_iterator<CT>(buffer, 0),
                     bc::make_buffer_iterator<CT>(buffer, size_t(pixels)), queue);
        });
        T largest = T(0);
        QL_CL_GUARD(activeQueue().enqueueReadBuffer(
            *sorted.buffer, CL_TRUE, size_t(pixels - 1) * sizeof(T), sizeof(T), &largest));
        const int entries = int(largest) + 1;
        launch(presence, cl::NDRange(groupsOf(entries, 256) * 256), cl::NDRange(256), present.mem(),
               sorted.mem(), static_cast<int>(pixels), entries);
        runCompute([&](bc::command_queue &queue) {
            const bc::buffer from(present.mem(), true), to(table.mem(), true);
            bc::exclusive_scan(bc::make_buffer_iterator<CT>(from, 0),
                               bc::make_buffer_iterator<CT>(from, size_t(entries)),
                               bc::make_buffer_iterator<CT>(to, 0), CT(0), queue);
        });
        launch(relabelKernel, global, local, labels, bin, table.mem());
    }
}

QL_INSTANCES(regions, QL_REGIONS_TYPES)

}  // namespace kernel
}  // namespace opencl
