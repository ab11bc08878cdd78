// The fused-kernel machinery of the OpenCL JIT: naming a tree, writing its
// kernel text, the per-device kernel cache and the launch geometry.
// opencl::evalNodes (jit_api.hpp) drives them in this order: jitLeaves and
// jitShape, jitKernel (the name text, and on a miss jitKernelSource and the
// build), the argument walk and the enqueue.
#pragma once

#include "jit/jit_api.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace opencl {

// 64-bit FNV-1a of text, folded: h ^ (h >> 32).
uint64_t foldedHash(const std::string &text);

// The shape of the kernel that evaluates the tree into an output of dims:
// when the output is dense from its buffer's start and every leaf allows
// it, flat on a CPU device and linear on others; else rows on a CPU device
// when every buffer leaf spans dimension 0 and the lines are long enough to
// loop over, else general.
JitShape jitShape(JIT::Node *node, const dim_t dims[4], bool cpuDevice, bool denseOutput = true);

// What an evaluation asks of every leaf of its tree for an output of dims,
// gathered in one walk: whether each is read at the output's linear index,
// whether each buffer leaf spans dimension 0, and whether each is reached
// with 32-bit offsets.
struct JitLeaves {
    bool linear = true;
    bool spanDim0 = true;
    bool fitIndex32 = true;
};
JitLeaves jitLeaves(JIT::Node *node, const dim_t dims[4]);
// jitShape from the facts of the tree's leaves.
JitShape jitShape(const JitLeaves &leaves, const dim_t dims[4], bool cpuDevice,
                  bool denseOutput = true);

// The text that names a tree: "L_", "G_", "R_" or "F_" by its shape, the root's
// type letter, then the name terms of the nodes. Numbers the tree first.
std::string jitNameText(JIT::Node *node, JitShape shape);
// The same text written into text, its former content replaced.
void writeJitNameText(std::string &text, JIT::Node *node, JitShape shape);
inline std::string jitNameText(JIT::Node *node, bool linear) {
    return jitNameText(node, linear ? JitShape::linear : JitShape::general);
}

// Whether some node of the tree is of a double-precision type.
bool usesDouble(JIT::Node *node);
// "KER" and the folded hash of a name text.
std::string kernelNameOf(const std::string &nameText);
// kernelNameOf(jitNameText(...)); isDouble as usesDouble. Numbers the tree.
std::string jitKernelName(JIT::Node *node, bool linear, bool &isDouble);

// The OpenCL C text of the kernel; the tree must have been numbered by
// jitKernelName in the same evaluation.
std::string jitKernelSource(std::string name, JIT::Node *node, JitShape shape);
inline std::string jitKernelSource(std::string name, JIT::Node *node, bool linear) {
    return jitKernelSource(std::move(name), node, linear ? JitShape::linear : JitShape::general);
}

// The cached kernel of the tree on the active device, generated and built on
// the first use of its name text there: the calling thread's own kernel
// object (kernel::threadKernel), which lives as long as the thread. Failures
// leave as cl::Error.
cl::Kernel &jitKernel(JIT::Node *node, JitShape shape);

// One tree and the dims of the output it will be evaluated into.
struct JitTree {
    JIT::Node *root;
    const dim_t *dims;
};

// Generates the kernels of trees not yet cached on the active device and
// builds them together, in one program for the single-precision and integer
// trees and one for the double-precision ones, so a batch of new tree shapes
// costs at most two builds. Later evaluations of those shapes find them in
// the cache. Failures leave as QlError; nothing of a failed build is cached.
void jitPrebuild(const std::vector<JitTree> &trees);

// Number of kernels in the active device's cache.
size_t jitCachedKernelCount();
// Number of programs the JIT has built on the active device.
size_t jitProgramBuildCount();
// Tests: drops the active device's fused kernels and the calling thread's
// kernel objects of them (their programs go with the last kernel); the
// build count stays.
void dropJitKernelsForTesting();

// The work sizes and launch counts of one fused kernel.
struct JitLaunch {
    unsigned groups0 = 1;
    unsigned groups1 = 1;
    unsigned numDims = 0;
    size_t global[2] = {0, 0};
    size_t local[2] = {0, 0};
};

// Launch geometry for an output of dims and strides; cpuDevice selects the
// wider work groups of a host processor.
JitLaunch jitLaunchGeometry(const dim_t dims[4], const dim_t strides[4], bool linear,
                            bool cpuDevice);
// Launch geometry of the rows shape: one work-item per line along dimension
// 0, a few lines per work-group.
JitLaunch jitRowsGeometry(const dim_t dims[4]);
// Launch geometry of the flat shape: one work-item per element of a dense
// output of dims, in work-groups of 1024 along launch dimension 0.
JitLaunch jitFlatGeometry(const dim_t dims[4]);

}  // namespace opencl
