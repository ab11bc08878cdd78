// The launcher of the median filter program: one build per element type and
// border mode; the window side travels as an argument.
#include <image/medfilt.hpp>
#include <image/morph_types.hpp>
#include <tables/instances.hpp>

#include <kernel/array/generators.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <platform.hpp>
#include <core/err_common.hpp>
#include <tables/type_table.hpp>

#include <string>
#include <type_traits>

namespace opencl {

namespace kernel {

// Turns the element type and border mode into build defines, checks the window side and queues one
// of four kernels. Sides 3 and 5 go to a selection network, by rows on a CPU device and by lines
// of 64 work-items elsewhere. Larger sides go to a histogram walk for one-byte types on a CPU
// device, and otherwise to 16 x 16 groups with a local tile. The paths share one set of options,
// and the branches add their own defines to it before they ask for the kernel.
template <typename T, ql_border_type pad>
void medfilt(Param out, const Param in, int w) {
    // An odd side gives the window a centre pixel and the same reach, w / 2, on both sides. The
    // network branch below takes every w up to 5, so this check is what leaves it just 3 and 5.
    if (w < 3 || w > MAX_MEDFILTER_LEN || w % 2 == 0)
        QL_ERROR("Median windows have an odd side of 3 to 15", QL_ERR_INVALID_ARGUMENT);
    static const ProgramSource defs{kernel_src::medfilt_defs_cl, kernel_src::medfilt_defs_cl_len};
    static const ProgramSource rank{kernel_src::median_rank_rules_h,
                                    kernel_src::median_rank_rules_h_len};
    static const ProgramSource source{kernel_src::medfilt_cl, kernel_src::medfilt_cl_len};
    constexpr int bits = 8 * int(sizeof(T));
    BuildOptions opts;
    opts.type<T>()
        .define("K", bits == 64 ? "ulong" : "uint")
        .define("KBITS", std::to_string(bits))
        .define("KMASK", bits == 8 ? "0xffu" : (bits == 16 ? "0xffffu" : "0xffffffffu"))
        .define("IS_DOUBLE", std::is_same<T, double>::value ? "1" : "0")
        .define("IS_FLOAT", std::is_same<T, float>::value ? "1" : "0")
        .define("IS_SIGNED", std::is_signed<T>::value ? "1" : "0")
        .define("PAD_SYM", pad == QL_PAD_SYM ? "1" : "0");
    const dim_t *d = in.info.dims;
    if (w <= 5) {
        // The small windows by a selection network.
        static const ProgramSource network{kernel_src::median_network_rules_h,
                                           kernel_src::median_network_rules_h_len};
        // The side is a build constant here, so 3 and 5 give two programs and neither launch below
        // passes w.
        opts.define("W", std::to_string(w));
        if (cpuKernelForms()) {
            cl::Kernel rows =
                getKernel("medfilt", {defs, rank, network, source}, "medfiltNetRows", opts);
            constexpr size_t rowGroup = 8;
            launch(rows, cl::NDRange(groupsOf(d[1], rowGroup) * rowGroup, size_t(d[2] * d[3])),
                   cl::NDRange(rowGroup, 1), out, in);
            return;
        }
        cl::Kernel net = getKernel("medfilt", {defs, rank, network, source}, "medfiltNet", opts);
        constexpr size_t line = 64;
        launch(net, cl::NDRange(groupsOf(d[0], line) * line, size_t(d[1]), size_t(d[2] * d[3])),
               cl::NDRange(line, 1, 1), out, in);
        return;
    }
    if (cpuKernelForms() && bits == 8) {
        // One-byte keys on a CPU device: each row walks with the counts of
        // its window's 256 key values.
        opts.define("HIST_ROWS").define("MAX_W", std::to_string(MAX_MEDFILTER_LEN));
        cl::Kernel rows = getKernel("medfilt", {defs, rank, source}, "medfiltHistRows", opts);
        constexpr size_t rowGroup = 8;
        launch(rows, cl::NDRange(groupsOf(d[1], rowGroup) * rowGroup, size_t(d[2] * d[3])),
               cl::NDRange(rowGroup, 1), out, in, w);
        return;
    }
    cl::Kernel kern = getKernel("medfilt", {defs, rank, source}, "medfilt", opts);
    constexpr size_t group = 16;
    const size_t nBBS0 = groupsOf(d[0], group), nBBS1 = groupsOf(d[1], group);
    // The tile is the group plus a border of w / 2 on each side: w = 7 gives 16 + 6 = 22, so 22 *
    // 22 elements of local memory.
    const size_t tile = group + 2 * size_t(w / 2);
    // Slices of dimension 2 lie side by side along axis 0, those of dimension 3 along axis 1. A
    // 100 x 50 x 3 x 2 input has 7 by 4 groups a slice and a range of 336 x 128.
    launch(kern, cl::NDRange(nBBS0 * group * size_t(d[2]), nBBS1 * group * size_t(d[3])),
           cl::NDRange(group, group), out, in, cl::Local(tile * tile * sizeof(T)), w,
           static_cast<int>(nBBS0), static_cast<int>(nBBS1));
}

QL_MEDFILT_INSTANCES(medfilt)

}  // namespace kernel
}  // namespace opencl
