// The frame of the stand-in's C entry points: an allocation failure inside
// the work becomes the interface's own out-of-memory status, so that no
// exception crosses the C boundary.
#pragma once

#include <new>

namespace qljit {

template <auto outOfMemory, typename Body>
decltype(outOfMemory) guarded(Body body) {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return outOfMemory;
    }
}

}  // namespace qljit
