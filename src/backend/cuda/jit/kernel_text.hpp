// Naming and NVVM IR text of the fused kernel of an expression tree.
#pragma once

#include <cstdint>
#include <string>

namespace cuda {

namespace JIT {
class Node;
}

// The text every kernel module starts with (data layout and target) and the
// declarations of the special registers it may read, before its metadata.
extern const char *const kIrHeader;
extern const char *const kIrIntrinsics;
// The head of a kernel's entry block: the label and the special registers
// every kernel reads (thread and block along x, the block along y, the
// block count along x) as %tidx, %bdmx, %bidx, %bidy and %gdmx.
extern const char *const kIrEntryRegisters;

// The hash of a kernel-name text (boost::hash_range over signed chars).
std::uint64_t hashNameText(const std::string &text);

// Numbers the tree and returns its name text: the shape ("L_" or "G_"), the
// root's letter and the nodes' tags.
std::string jitNameText(JIT::Node *root, bool linear);

// "@KER" followed by the hash of a name text.
std::string kernelNameOf(const std::string &nameText);
// kernelNameOf(jitNameText(...)).
std::string jitKernelName(JIT::Node *root, bool linear);

// The whole kernel in NVVM IR; expects the ids of jitKernelName of the same
// evaluation.
std::string jitKernelSource(std::string name, JIT::Node *root, bool linear);

}  // namespace cuda
