// The launch of the partial-reduction kernels, beside the element-wise
// evaluation of jit.cpp: the same kernel cache, compile and driver launch.
#include <jit/reduce_fused.hpp>

#include <jit/Node.hpp>
#include <jit/compile.hpp>
#include <jit/driver.hpp>
#include <jit/index_limits.hpp>

#include <core/err_common.hpp>
#include <device_manager.hpp>

#include <cuda.h>

#include <cstdio>
#include <vector>

namespace cuda {

namespace {

dim_t elementsOf(const dim_t dims[4]) { return dims[0] * dims[1] * dims[2] * dims[3]; }

// The launch shape of the linear element-wise kernel over one value per
// thread: 256 threads a block, the blocks folded over grid y.
JitGeometry threadGeometry(const common::FusedReducePlan &plan) {
    const dim_t threads[4] = {plan.threads, 1, 1, 1};
    return jitLaunchGeometry(threads, true);
}

}  // namespace

bool fusedReduceFits(JIT::Node *root, const dim_t dims[4], const common::FusedReducePlan &plan) {
    if (elementsOf(dims) > common::jit::kMaxIndex32 || plan.threads > common::jit::kMaxIndex32 ||
        !common::jit::leavesFitIndex32(root))
        return false;
    const JitGeometry g = threadGeometry(plan);
    return common::jit::threadsFitIndex32(dim_t(g.grid[0]) * g.grid[1] * g.block[0]);
}

void fusedReduceNodes(void *out, JIT::Node *root, bool linear, const dim_t dims[4],
                      const common::FusedReducePlan &plan, const FusedReduceShape &shape,
                      const void *nanval) {
    common::jit::MarksGuard<JIT::Node> marks(root);
    CUfunction kernel = cachedKernel(
        fusedReduceNameText(root, linear, shape),
        [&](const std::string &name) { return fusedReduceSource(name, root, linear, shape); });

    std::vector<void *> args;
    root->pushArgs(args, linear);
    void *pointer = out;
    int partials[4], extents[4];
    for (int k = 0; k < 4; ++k) {
        partials[k] = static_cast<int>(plan.partialDims[k]);
        extents[k] = static_cast<int>(dims[k]);
    }
    args.push_back(&pointer);
    for (int k = 0; k < 4; ++k) args.push_back(&partials[k]);
    for (int k = 0; k < 4; ++k) args.push_back(&extents[k]);
    if (shape.changeNan) args.push_back(const_cast<void *>(nanval));

    const JitGeometry g = threadGeometry(plan);
    const unsigned block[3] = {g.block[0], g.block[1], 1};
    CUstream stream = (CUstream)deviceStream(activeDeviceIndex());
    const CUresult launched = driver::launchKernel(kernel, g.grid, block, stream, args.data());
    if (launched != CUDA_SUCCESS) {
        char msg[64];
        std::snprintf(msg, sizeof(msg), "CU Error (%d)\n", (int)launched);
        QL_ERROR(msg, QL_ERR_INTERNAL);
    }
}

}  // namespace cuda
