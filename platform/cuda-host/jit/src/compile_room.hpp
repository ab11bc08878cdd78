// The room in the address space that LLVM's work needs. Under an
// address-space limit (RLIMIT_AS) LLVM cannot fail cleanly when the room runs
// out inside it (see guarded.hpp), so the stand-in decides before it enters
// LLVM whether a compile, a link or a load fits, as the BLAS stand-in decides
// for its host library.
#pragma once

#include <cstddef>

namespace qljit {

// The most address space that one piece of LLVM's work (a compile of a
// kernel's IR, its link with the function libraries and lowering for the
// host, the load of its image or the code generation of its first lookup)
// maps beyond what the process maps when it starts, with room to spare:
// measured under a limit at about 1 MB for a kernel after the first and
// 2.4 MB for the first kernel of a process, which starts the JIT engine.
constexpr size_t kCompileRoom = size_t(8) << 20;

// A claim on kCompileRoom for one piece of LLVM's work, held while it runs:
// granted without a limit, and under one when the address space left holds
// the room of this piece and of every other piece running at once.
class CompileRoom {
  public:
    CompileRoom();
    ~CompileRoom();
    CompileRoom(const CompileRoom &) = delete;
    CompileRoom &operator=(const CompileRoom &) = delete;

    bool granted() const { return granted_; }

  private:
    bool granted_ = false;
    bool counted_ = false;
};

}  // namespace qljit
