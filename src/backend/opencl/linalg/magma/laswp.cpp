// The row-interchange launcher: the pivots travel in the kernel's argument
// block, at most MAX_PIVOTS per launch, as row distances from the launch's
// first row.
#include <linalg/magma/laswp.hpp>

#include <kernel/launch.hpp>
#include <kernel/programs.hpp>

#include <string>

namespace opencl {
namespace {

struct LaswpParams {
    cl_int npivots;
    cl_int ipiv[MAX_PIVOTS];
};
static_assert(sizeof(LaswpParams) == 132, "the kernel's argument block");

}  // namespace

template <typename T>
void magma_laswp(int n, cl_mem dAT, size_t dAT_offset, int lddat, int k1, int k2, const int *ipiv,
                 int inci, cl_command_queue) {
    // An empty range cannot be enqueued: no columns means nothing to do.
    if (n < 1 || k1 < 1 || k2 < 1 || inci < 1) return;
    using namespace kernel;
    static const ProgramSource source{kernel_src::laswp_cl, kernel_src::laswp_cl_len};
    cl::Kernel kern =
        getKernel("laswp", {source}, "laswp",
                  BuildOptions().type<T>().define("MAX_PIVOTS", std::to_string(MAX_PIVOTS)));
    const size_t local = 256, global = (size_t(n) + local - 1) / local * local;
    for (int k = k1 - 1; k < k2; k += MAX_PIVOTS) {
        LaswpParams params{};
        params.npivots = std::min(MAX_PIVOTS, k2 - k);
        for (int j = 0; j < params.npivots; ++j)
            params.ipiv[j] = ipiv[size_t(k + j) * size_t(inci)] - k - 1;
        const cl_ulong offset = cl_ulong(dAT_offset) + cl_ulong(k) * cl_ulong(lddat);
        launch(kern, cl::NDRange(global), cl::NDRange(local), n, dAT, offset, lddat, params);
    }
}

#define QL_MAGMA_LASWP_INSTANCE_(CODE, ...)                                                       \
    template void magma_laswp<TypeOf<CODE>>(int, cl_mem, size_t, int, int, int, const int *, int, \
                                            cl_command_queue);
QL_LAPACK_TYPES(QL_MAGMA_LASWP_INSTANCE_)
#undef QL_MAGMA_LASWP_INSTANCE_

}  // namespace opencl
