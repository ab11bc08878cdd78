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

// Launches the kernels that fold, sum or average a tree, one thread per result value. Each entry
// point guards the tree's marks, fetches its kernel by name text, collects argument addresses in
// the order of the kernel's parameters and launches on the active device's stream. Indices and
// extents are passed as 32-bit integers, and fusedReduceFits tells whether a plan stays within
// that range. The arguments point at locals, so the launch has to happen before the function
// returns.
dim_t elementsOf(const dim_t dims[4]) { return dims[0] * dims[1] * dims[2] * dims[3]; }

// The launch shape of the linear element-wise kernel over one value per
// thread: 256 threads a block, the blocks folded over grid y.
JitGeometry threadGeometry(dim_t threads) {
    const dim_t run[4] = {threads, 1, 1, 1};
    return jitLaunchGeometry(run, true);
}

// Launches kernel with one thread per value of count on the active device's
// stream.
void launchThreads(CUfunction kernel, dim_t count, std::vector<void *> &args) {
    const JitGeometry g = threadGeometry(count);
    const unsigned block[3] = {g.block[0], g.block[1], 1};
    CUstream stream = (CUstream)deviceStream(activeDeviceIndex());
    const CUresult launched = driver::launchKernel(kernel, g.grid, block, stream, args.data());
    // Catches only a refused launch; the kernel runs asynchronously, so an error during its
    // execution does not show up here.
    if (launched != CUDA_SUCCESS) {
        char msg[64];
        std::snprintf(msg, sizeof(msg), "CU Error (%d)\n", (int)launched);
        QL_ERROR(msg, QL_ERR_INTERNAL);
    }
}

}  // namespace

bool fusedReduceFits(JIT::Node *root, const dim_t dims[4], const common::FusedReducePlan &plan) {
    if (elementsOf(dims) > common::jit::kMaxIndex32 || plan.threads > common::jit::kMaxIndex32 ||
        !common::jit::leavesFitIndex32(root))
        return false;
    const JitGeometry g = threadGeometry(plan.threads);
    // Whole blocks are launched, so thread indices can pass plan.threads: 1000 threads at 256 a
    // block need 4 blocks, which is 1024 indices. The cast makes the product run in dim_t rather
    // than in the narrower grid type.
    return common::jit::threadsFitIndex32(dim_t(g.grid[0]) * g.grid[1] * g.block[0]);
}

void fusedReduceNodes(void *out, JIT::Node *root, bool linear, const dim_t dims[4],
                      const common::FusedReducePlan &plan, const FusedReduceShape &shape,
                      const void *nanval) {
    // Set up before the tree is first walked, so the marks are cleared even when naming, compiling
    // or launching throws.
    common::jit::MarksGuard<JIT::Node> marks(root);
    // The name text is an argument and so is evaluated before cachedKernel runs; the tree is
    // therefore numbered by the time the lambda writes the source.
    CUfunction kernel = cachedKernel(
        fusedReduceNameText(root, linear, shape),
        [&](const std::string &name) { return fusedReduceSource(name, root, linear, shape); });

    std::vector<void *> args;
    root->pushArgs(args, linear);
    // The driver takes the address of each argument's value, so the pointer itself needs a
    // variable.
    void *pointer = out;
    int partials[4], extents[4];
    for (int k = 0; k < 4; ++k) {
        partials[k] = static_cast<int>(plan.partialDims[k]);
        extents[k] = static_cast<int>(dims[k]);
    }
    args.push_back(&pointer);
    for (int k = 0; k < 4; ++k) args.push_back(&partials[k]);
    for (int k = 0; k < 4; ++k) args.push_back(&extents[k]);
    // Already the address of a value, so it is pushed as it is. The kernel has this last parameter
    // only when shape.changeNan is set, and the shape is part of the name text.
    if (shape.changeNan) args.push_back(const_cast<void *>(nanval));
    launchThreads(kernel, plan.threads, args);
}

void fusedSumsNodes(void *const *outs, JIT::Node *root, bool linear, const dim_t dims[4],
                    const common::FusedReducePlan &plan, const IrScalar &type,
                    const std::string &init) {
    common::jit::MarksGuard<JIT::Node> marks(root);
    const int dim = plan.dim;
    // init goes into the source but not into the name text, so a given type must come with the
    // same init each time.
    CUfunction kernel =
        cachedKernel(fusedSumsNameText(root, linear, type, dim), [&](const std::string &name) {
            return fusedSumsSource(name, root, linear, type, init, dim);
        });

    std::vector<void *> args;
    root->pushArgs(args, linear);
    const size_t count = root->operands().size();
    // Sized once and never grown, so the element addresses pushed below stay valid. outs must hold
    // one pointer per operand of root.
    std::vector<void *> pointers(outs, outs + count);
    int partials[4], extents[4];
    for (int k = 0; k < 4; ++k) {
        partials[k] = static_cast<int>(plan.partialDims[k]);
        extents[k] = static_cast<int>(dims[k]);
    }
    for (size_t k = 0; k < count; ++k) args.push_back(&pointers[k]);
    for (int k = 0; k < 4; ++k) args.push_back(&partials[k]);
    for (int k = 0; k < 4; ++k) args.push_back(&extents[k]);
    launchThreads(kernel, plan.threads, args);
}

void fusedMeansNodes(void *out, const void *sums, JIT::Node *root, bool linear, const dim_t dims[4],
                     int dim, const IrScalar &type) {
    common::jit::MarksGuard<JIT::Node> marks(root);
    CUfunction kernel = cachedKernel(
        fusedMeansNameText(root, linear, type, dim),
        [&](const std::string &name) { return fusedMeansSource(name, root, linear, type, dim); });

    std::vector<void *> args;
    root->pushArgs(args, linear);
    void *outPointer = out;
    void *sumsPointer = const_cast<void *>(sums);
    int lines[4], extents[4];
    dim_t count = 1;
    for (int k = 0; k < 4; ++k) {
        // The reduced dimension collapses to one: dims {10, 20, 30, 1} with dim 1 give lines {10,
        // 1, 30, 1}, so 300 threads run and each divides by n = 20.
        lines[k] = static_cast<int>(k == dim ? 1 : dims[k]);
        extents[k] = static_cast<int>(dims[k]);
        count *= lines[k];
    }
    // The count in the type, and the scale that keeps a line of f64 values
    // from overflowing the compensated sum (fewer than 2^64 of them).
    const dim_t n = dims[dim];
    float countFloat = static_cast<float>(n);
    double countDouble = static_cast<double>(n);
    double scale = type.bits == 64 ? 0x1p-64 : 1.0;
    args.push_back(&outPointer);
    args.push_back(&sumsPointer);
    for (int k = 0; k < 4; ++k) args.push_back(&lines[k]);
    for (int k = 0; k < 4; ++k) args.push_back(&extents[k]);
    // The first count has the width of the kernel's type, while the second count and the scale are
    // doubles for every type. Types other than 64-bit get a scale of 1.0, which leaves their
    // values unchanged.
    args.push_back(type.bits == 64 ? static_cast<void *>(&countDouble) : &countFloat);
    args.push_back(&countDouble);
    args.push_back(&scale);
    launchThreads(kernel, count, args);
}

}  // namespace cuda
