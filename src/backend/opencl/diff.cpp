// First and second differences of the OpenCL backend: the host side and the
// launcher of diff_kernel, one program per element type, dimension and
// order.
#include "diff.hpp"

#include "kernel/launch.hpp"
#include "kernel/generators.hpp"

#include <generator_shapes.hpp>

#include <type_traits>

namespace opencl {

namespace kernel_src {
extern const char diff_cl[];
extern const size_t diff_cl_len;
}  // namespace kernel_src

namespace kernel {

// The unsigned form of an integer type, in which differences wrap.
template <typename T>
const char *unsignedName() {
    using U = std::make_unsigned_t<T>;
    return typeName<U>();
}

template <typename T, bool isDiff2>
void diff(Param out, const Param in, const int dim, const unsigned indims) {
    static const ProgramSource source{kernel_src::diff_cl, kernel_src::diff_cl_len};
    BuildOptions opts;
    // The dimension and the order are compiled in as macros, so for one T, dim 0 and dim 1, or
    // diff1 and diff2, need separate programs.
    opts.define("T", typeName<T>())
        .define("DIM", std::to_string(dim))
        .define("isDiff2", isDiff2 ? "1" : "0");
    // std::make_unsigned_t is ill-formed for floating types, so the call must stay behind if
    // constexpr. Those types get no UT macro.
    if constexpr (std::is_integral<T>::value) opts.define("UT", unsignedName<T>());
    if (isDoubleType<T>()) opts.define("USE_DOUBLE");
    // Differences along dimension 0 of a one-dimensional input use 256x1 groups, all others 16x16.
    // Both hold 256 work-items.
    const bool column = dim == 0 && indims == 1;
    const size_t localX = column ? 256 : 16, localY = column ? 1 : 16;
    const dim_t *d = out.info.dims;
    const size_t bx = groupsOf(d[0], localX), by = groupsOf(d[1], localY);
    cl::Kernel kern = getKernel("diff", {source}, "diff_kernel", opts);
    // Tiles of d[2] lie side by side along the first global dimension and those of d[3] along the
    // second. With localX 16, bx 4 and d[2] 3, that is 192 work-items in 12 groups. The arguments
    // bx and by carry the groups per tile, which the global size alone does not give.
    launch(kern, cl::NDRange(bx * localX * d[2], by * localY * d[3]), cl::NDRange(localX, localY),
           out, in, static_cast<int>(bx), static_cast<int>(by));
}

}  // namespace kernel

namespace {

template <typename T, bool isDiff2>
Array<T> difference(const Array<T> &in, const int dim) {
    Array<T> out = emptyArray<T>(common::differenceDims(in.dims(), dim, isDiff2));
    const Param inParam = in;
    const Param outParam = out;
    kernel::diff<T, isDiff2>(outParam, inParam, dim, static_cast<unsigned>(in.dims().ndims()));
    return out;
}

}  // namespace

template <typename T>
Array<T> diff1(const Array<T> &in, const int dim) {
    return difference<T, false>(in, dim);
}

template <typename T>
Array<T> diff2(const Array<T> &in, const int dim) {
    return difference<T, true>(in, dim);
}

#define QL_INSTANTIATE_DIFF(T)                               \
    template Array<T> diff1<T>(const Array<T> &, const int); \
    template Array<T> diff2<T>(const Array<T> &, const int);
// The templates are defined in a source file, so other files can link only to the instances made
// here.
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_DIFF)
#undef QL_INSTANTIATE_DIFF

}  // namespace opencl
