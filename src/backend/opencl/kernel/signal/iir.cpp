// The launcher of the IIR recursion of the OpenCL backend: the "iir"
// program built per element type, kept in the device cache of getKernel;
// one work-item per column in work-groups of 64. Errors of OpenCL are
// converted by the launch helpers as for every launcher.
#include <signal/filter.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <tables/type_table.hpp>

namespace opencl {

namespace kernel {

template <typename T>
void iir(Param y, const Param c, const Param a) {
    static const ProgramSource source{kernel_src::iir_cl, kernel_src::iir_cl_len};
    BuildOptions opts;
    opts.define("T", typeName<T>()).define("CPLX", isComplexType<T>() ? "1" : "0");
    opts.define("R", isDoubleType<T>() ? "double" : "float");
    if (isDoubleType<T>()) opts.define("USE_DOUBLE");
    const dim_t *d = y.info.dims;
    const dim_t columns = d[1] * d[2] * d[3];
    if (d[0] == 0) return;
    const size_t local = 64;
    const size_t global = size_t((columns + dim_t(local) - 1) / dim_t(local)) * local;
    launch(getKernel("iir", {source}, "iir_kernel", opts), cl::NDRange(global), cl::NDRange(local),
           y, c, a, columns);
}

QL_INSTANCES(iir, QL_IIR_TYPES)

}  // namespace kernel
}  // namespace opencl
