// Turns a linked NVVM module into a module that runs on the host: every
// kernel becomes an entry point of the launch signature below, which runs the
// kernel body for every thread of every block of the grid.
#pragma once

#include <llvm/IR/Module.h>

#include <string>

namespace qljit {

// The host entry point of a kernel, under the kernel's own name. params is
// the driver's kernelParams array (one address per kernel parameter) and
// geometry holds grid x, y, z and block x, y, z.
using HostEntry = void (*)(void **params, const unsigned *geometry);
constexpr unsigned kGeometryCount = 6;
// Each entry point comes with a constant i32 under its name and this suffix:
// the number of kernel parameters it reads.
constexpr const char kParamCountSuffix[] = ".param_count";
// ... and a constant i32 array under this suffix: the byte size of each
// parameter, negated for a pointer (which the launch checks against device
// memory).
constexpr const char kParamLayoutSuffix[] = ".param_layout";

enum class Lowering { done, undefinedSymbol, unsupported };

// Rewrites module in place. Fails, with a message appended to log, when the
// module uses something the host cannot provide: an undefined function
// (undefinedSymbol), or an NVVM intrinsic other than the thread and block
// registers or a call whose arguments cannot be passed to the callee's
// definition (unsupported).
Lowering lowerToHost(llvm::Module &module, std::string &log);

}  // namespace qljit
