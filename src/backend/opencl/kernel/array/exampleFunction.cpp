// The launcher of the sample kernel "example", built once per device and
// element type by the shared launch helper, one instance per element type of
// the family's list.
#include <array/exampleFunction.hpp>
#include <tables/instances.hpp>

#include <array/exampleFunction_types.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>

#include <cstdint>

namespace opencl {

namespace kernel {

constexpr size_t kExampleGroupSide = 16;

// Work-groups of 16 x 16 over dimensions 0 and 1 of out.
inline cl::NDRange exampleGlobalRange(const KParam &out) {
    const auto groups = [](dim_t extent) {
        return static_cast<size_t>((static_cast<std::uint64_t>(extent) + kExampleGroupSide - 1) /
                                   kExampleGroupSide);
    };
    return cl::NDRange(groups(out.dims[0]) * kExampleGroupSide,
                       groups(out.dims[1]) * kExampleGroupSide);
}

// Copies in into out (of the same dims); method passes to the kernel
// unchanged. Enqueued on the active queue; finished there in synchronous mode.
template <typename T>
void exampleFunc(Param out, const Param in, const ql_someenum_t method) {
    static const ProgramSource source{kernel_src::exampleFunction_cl,
                                      kernel_src::exampleFunction_cl_len};
    cl::Kernel kern = getKernel("example", {source}, "example", BuildOptions().type<T>());
    launch(kern, exampleGlobalRange(out.info), cl::NDRange(kExampleGroupSide, kExampleGroupSide),
           out, in, static_cast<int>(method));
}

QL_INSTANCES(exampleFunc, QL_EXAMPLE_TYPES)

}  // namespace kernel
}  // namespace opencl
