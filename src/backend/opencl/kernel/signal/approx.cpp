// The interpolation launchers of the OpenCL backend: the "approx" program
// built per value type, position type and method, kept in the device cache
// of getKernel; one work-item per output element in work-groups of 256.
#include <signal/approx.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <tables/type_table.hpp>

namespace opencl {

namespace kernel {

namespace {

// Serves both as the local range of the launches and as the step their global range is rounded to,
// so the two stay divisible.
constexpr size_t kLocal = 256;

// Element type, position type and method are compiled in as macros rather than passed as
// arguments, so each combination needs its own build.
template <typename Ty, typename Tp>
cl::Kernel approxKernel(const char *name, bool linear) {
    static const ProgramSource source{kernel_src::approx_cl, kernel_src::approx_cl_len};
    BuildOptions opts;
    opts.define("Ty", typeName<Ty>()).define("Tp", typeName<Tp>());
    opts.define("CPLX", isComplexType<Ty>() ? "1" : "0").define("LINEAR", linear ? "1" : "0");
    if (isDoubleType<Ty>()) opts.define("USE_DOUBLE");
    static const ProgramSource coords{kernel_src::coords_rules_h, kernel_src::coords_rules_h_len};
    return getKernel("approx", {coords, source}, name, opts);
}

dim_t elementsOf(const Param &p) {
    return p.info.dims[0] * p.info.dims[1] * p.info.dims[2] * p.info.dims[3];
}

// Rounds n up to whole groups: n = 257 gives (257 + 255) / 256 = 2 groups, 512 work-items. The
// launches also pass n itself, because the range alone no longer tells where the output ends.
cl::NDRange elementsRange(dim_t n) {
    return cl::NDRange(size_t((n + dim_t(kLocal) - 1) / dim_t(kLocal)) * kLocal);
}

}  // namespace

template <typename Ty, typename Tp>
void approx1(Param out, const Param in, const Param pos, bool linear, float offGrid) {
    const dim_t *pd = pos.info.dims;
    // Set when the positions extend past dimension 0: extents 100x1x1x1 give 0, 100x5x1x1 give 1.
    const int pBatch = pd[1] != 1 || pd[2] != 1 || pd[3] != 1;
    const dim_t n = elementsOf(out);
    launch(approxKernel<Ty, Tp>("approx1_kernel", linear), elementsRange(n), cl::NDRange(kLocal),
           out, in, pos, offGrid, pBatch, n);
}

template <typename Ty, typename Tp>
void approx2(Param out, const Param in, const Param pos0, const Param pos1, bool linear,
             float offGrid) {
    const dim_t *pd = pos0.info.dims;
    // Here a set of positions spans dimensions 0 and 1, so the test starts at dimension 2. Only
    // pos0 is looked at; pos1 must have the same shape.
    const int pBatch = pd[2] != 1 || pd[3] != 1;
    const dim_t n = elementsOf(out);
    launch(approxKernel<Ty, Tp>("approx2_kernel", linear), elementsRange(n), cl::NDRange(kLocal),
           out, in, pos0, pos1, offGrid, pBatch, n);
}

QL_APPROX_INSTANCES(approx1)
QL_APPROX_INSTANCES(approx2)

}  // namespace kernel
}  // namespace opencl
