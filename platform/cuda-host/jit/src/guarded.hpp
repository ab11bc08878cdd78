// The frames of the stand-in's C entry points. Our own work runs guarded: an
// allocation failure in it becomes the interface's own out-of-memory status,
// so that no exception crosses the C boundary. LLVM's work runs apart, in
// llvmWork: LLVM is built without exceptions, so an exception thrown inside
// it unwinds its frames without their clean-ups and leaves its state broken,
// and its own allocations abort the process when they fail. Its work is
// therefore entered only once the room of a compile is claimed
// (CompileRoom), and nothing is ever caught through its frames.
#pragma once

#include "compile_room.hpp"

#include <new>

namespace qljit {

// Runs body, work of our own that may allocate but calls no LLVM code except
// through llvmWork; a failure to allocate returns outOfMemory.
template <auto outOfMemory, typename Body>
decltype(outOfMemory) guarded(Body body) {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return outOfMemory;
    }
}

// Runs body, which enters LLVM, once the address space holds the room of a
// compile; outOfMemory, with LLVM not entered, when it does not. An
// allocation failure inside LLVM despite the room cannot be recovered from:
// the frame is noexcept, so the process ends there (std::terminate) rather
// than going on with LLVM's state broken.
template <auto outOfMemory, typename Body>
decltype(outOfMemory) llvmWork(Body body) noexcept {
    const CompileRoom room;
    if (!room.granted()) return outOfMemory;
    return body();
}

}  // namespace qljit
