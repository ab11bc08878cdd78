// The launcher of diff_kernel, one program per element type, dimension and
// order.
#include <array/diff.hpp>
#include <tables/instances.hpp>

#include <kernel/array/generators.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>

#include <tables/type_table.hpp>

#include <type_traits>

namespace opencl {

namespace kernel {

namespace {

// The unsigned form of an integer type, in which differences wrap.
template <typename T>
const char *unsignedName() {
    using U = std::make_unsigned_t<T>;
    // Signed overflow is undefined in OpenCL C as in C, while unsigned arithmetic wraps modulo
    // 2^n.
    return typeName<U>();
}

}  // namespace

template <typename T>
void diff(Param out, const Param in, const int dim, const bool isDiff2, const int indims) {
    static const ProgramSource source{kernel_src::diff_cl, kernel_src::diff_cl_len};
    BuildOptions opts;
    opts.define("T", typeName<T>())
        .define("DIM", std::to_string(dim))
        .define("isDiff2", isDiff2 ? "1" : "0");
    // Has to be if constexpr: std::make_unsigned_t does not accept floating-point or complex
    // types, so unsignedName must not be instantiated for them.
    if constexpr (std::is_integral<T>::value) opts.define("UT", unsignedName<T>());
    if (isDoubleType<T>()) opts.define("USE_DOUBLE");
    const bool column = dim == 0 && indims == 1;
    const size_t localX = column ? 256 : 16, localY = column ? 1 : 16;
    const dim_t *d = out.info.dims;
    // Groups are counted per matrix of out and repeated over dimensions 2 and 3. For a 100 x 20
    // matrix with 16 x 16 groups, bx = 7 and by = 2, a global range of 112 * d[2] by 32 * d[3].
    const size_t bx = groupsOf(d[0], localX), by = groupsOf(d[1], localY);
    cl::Kernel kern = getKernel("diff", {source}, "diff_kernel", opts);
    launch(kern, cl::NDRange(bx * localX * d[2], by * localY * d[3]), cl::NDRange(localX, localY),
           out, in, static_cast<int>(bx), static_cast<int>(by));
}

QL_INSTANCES(diff, QL_TYPE_TABLE)

}  // namespace kernel
}  // namespace opencl
