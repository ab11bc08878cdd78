// The launcher of the Sobel program: one build per type pair and device,
// work-groups of 16 x 16 over every slice of dims 2 and 3, or on a CPU
// device one work-item per row (sobelRows), in groups of 8 rows.
#include <image/sobel.hpp>
#include <tables/instances.hpp>

#include <kernel/array/generators.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <platform.hpp>
#include <tables/type_table.hpp>

#include <string>
#include <type_traits>

namespace opencl {

namespace kernel {

template <typename Ti, typename To>
void sobel(Param dx, Param dy, const Param in) {
    constexpr size_t group = 16;
    static const ProgramSource source{kernel_src::sobel_cl, kernel_src::sobel_cl_len};
    BuildOptions opts;
    opts.type<Ti>("Ti").define("To", typeName<To>());
    opts.define("STORE", std::is_same<To, int>::value ? std::string("convert_int_sat_rtz")
                                                      : std::string("convert_") + typeName<To>());
    const dim_t *d = in.info.dims;
    if (cpuKernelForms()) {
        constexpr size_t rowGroup = 8;
        cl::Kernel rows = getKernel("sobel", {source}, "sobelRows", opts);
        launch(rows, cl::NDRange(groupsOf(d[1], rowGroup) * rowGroup, size_t(d[2] * d[3])),
               cl::NDRange(rowGroup, 1), dx, dy, in);
        return;
    }
    cl::Kernel kern = getKernel("sobel", {source}, "sobel3x3", opts);
    const size_t nBBS0 = groupsOf(d[0], group), nBBS1 = groupsOf(d[1], group);
    launch(kern, cl::NDRange(nBBS0 * group * size_t(d[2]), nBBS1 * group * size_t(d[3])),
           cl::NDRange(group, group), dx, dy, in, cl::Local((group + 2) * (group + 2) * sizeof(Ti)),
           static_cast<int>(nBBS0), static_cast<int>(nBBS1));
}

QL_SOBEL_INSTANCES(sobel)

}  // namespace kernel
}  // namespace opencl
