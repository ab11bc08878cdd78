// The launchers of the Harris program (harris.cl, after the neighbour
// maximum and the Harris steps it shares with the CUDA kernels): one build per element type; the
// responses and the counter are buffers of one call.
#include <vision/corners.hpp>
#include <tables/instances.hpp>

#include <kernel/array/generators.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <memory.hpp>
#include <core/err_common.hpp>
#include <err_opencl.hpp>
#include <platform.hpp>
#include <tables/type_table.hpp>

namespace opencl {

namespace kernel {

namespace {

// Work-items along each side of a work-group, for all three kernels launched here.
constexpr size_t kGroup = 16;

// Both launchers get their kernels through this one function, so the products and the corner
// search of a type T are built from the same sources and options.
template <typename T>
cl::Program harrisProgram() {
    static const ProgramSource defs{kernel_src::harris_defs_cl, kernel_src::harris_defs_cl_len};
    static const ProgramSource rules{kernel_src::neighbour_rules_h,
                                     kernel_src::neighbour_rules_h_len};
    static const ProgramSource harris{kernel_src::harris_rules_h, kernel_src::harris_rules_h_len};
    static const ProgramSource source{kernel_src::harris_cl, kernel_src::harris_cl_len};
    BuildOptions opts;
    opts.type<T>();
    return getProgram("harris", {defs, rules, harris, source}, opts);
}

// Rounds both extents up to whole groups, since the global size has to be a multiple of the local
// one: 100 by 64 becomes 112 by 64. The launch can therefore cover more items than pixels.
cl::NDRange over(dim_t a, dim_t b) {
    return cl::NDRange(groupsOf(a, kGroup) * kGroup, groupsOf(b, kGroup) * kGroup);
}

}  // namespace

// Only the input's offset reaches the kernel; the three outputs go as bare buffers, so they must
// start at their first element.
template <typename T>
void harrisProducts(Param ixx, Param ixy, Param iyy, Param in) {
    cl::Kernel products = threadKernel(harrisProgram<T>(), "second_order_deriv");
    const unsigned d0 = unsigned(in.info.dims[0]), d1 = unsigned(in.info.dims[1]);
    launch(products, over(d0, d1), cl::NDRange(kGroup, kGroup), (*ixx.data)(), (*ixy.data)(),
           (*iyy.data)(), (*in.data)(), unsigned(in.info.offset), d0, d1);
}

template <typename T>
unsigned harrisCorners(Param x, Param y, Param score, Param ixx, Param ixy, Param iyy, float kThr,
                       float minResponse, unsigned border) {
    const cl::Program program = harrisProgram<T>();
    cl::Kernel respond = threadKernel(program, "harris_responses");
    cl::Kernel maxima = threadKernel(program, "non_maximal");
    const unsigned d0 = unsigned(ixx.info.dims[0]), d1 = unsigned(ixx.info.dims[1]);
    // d0 is widened before the multiplication, so the byte count is not computed in 32 bits.
    ScratchBuffer responses(dim_t(d0) * d1 * dim_t(sizeof(T)));
    // Here d1 comes first in the range, unlike in harrisProducts.
    launch(respond, over(dim_t(d1) - 2 * dim_t(border), dim_t(d0) - 2 * dim_t(border)),
           cl::NDRange(kGroup, kGroup), responses.mem(), d0, d1, (*ixx.data)(), (*ixy.data)(),
           (*iyy.data)(), kThr, border);
    // found supplies the counter's starting zero and later receives the result.
    ScratchBuffer counter(sizeof(unsigned));
    unsigned found = 0;
    QL_CL_GUARD(
        activeQueue().enqueueWriteBuffer(*counter.buffer, CL_TRUE, 0, sizeof(unsigned), &found));
    // One pixel further in than the responses, so that a candidate's direct neighbours have
    // responses too: with d0 = 100 and border = 3, 94 responses but 92 candidates.
    const dim_t r = dim_t(border) + 1;
    launch(maxima, over(dim_t(d1) - 2 * r, dim_t(d0) - 2 * r), cl::NDRange(kGroup, kGroup),
           (*x.data)(), (*y.data)(), (*score.data)(), counter.mem(), d0, d1, responses.mem(),
           minResponse, border, unsigned(x.info.dims[0]));
    // The blocking read waits for the count to arrive before found is returned.
    QL_CL_GUARD(
        activeQueue().enqueueReadBuffer(*counter.buffer, CL_TRUE, 0, sizeof(unsigned), &found));
    return found;
}

QL_INSTANCES(harrisProducts, QL_HARRIS_TYPES)
QL_INSTANCES(harrisCorners, QL_HARRIS_TYPES)

}  // namespace kernel
}  // namespace opencl
