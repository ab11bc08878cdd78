// The launcher of the gradient program: one build per element type and
// device, work-groups of 32 x 8 over every slice of dims 2 and 3.
#include <image/gradient.hpp>
#include <tables/instances.hpp>

#include <kernel/array/generators.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <tables/type_table.hpp>

#include <string>

namespace opencl {

namespace kernel {

template <typename T>
void gradient(Param grad0, Param grad1, const Param in) {
    constexpr size_t TX = 32, TY = 8;
    static const ProgramSource source{kernel_src::gradient_cl, kernel_src::gradient_cl_len};
    BuildOptions opts;
    opts.type<T>()
        .define("R", isDoubleType<T>() ? "double" : "float")
        .define("TX", std::to_string(TX))
        .define("TY", std::to_string(TY))
        .define("CPLX", isComplexType<T>() ? "1" : "0");
    cl::Kernel kern = getKernel("gradient", {source}, "gradient_kernel", opts);
    const dim_t *d = in.info.dims;
    const size_t blocksPerMatX = groupsOf(d[0], TX), blocksPerMatY = groupsOf(d[1], TY);
    launch(kern, cl::NDRange(blocksPerMatX * TX * size_t(d[2]), blocksPerMatY * TY * size_t(d[3])),
           cl::NDRange(TX, TY), grad0, grad1, in, static_cast<int>(blocksPerMatX),
           static_cast<int>(blocksPerMatY));
}

QL_INSTANCES(gradient, QL_GRADIENT_TYPES)

}  // namespace kernel
}  // namespace opencl
