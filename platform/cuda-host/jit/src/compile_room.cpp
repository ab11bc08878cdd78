#include "compile_room.hpp"

#include <core/address_space.hpp>

#include <mutex>

namespace qljit {
namespace {

std::mutex claims;
size_t running = 0;  // claims held now, under claims

}  // namespace

CompileRoom::CompileRoom() {
    if (common::addressSpaceLimit() == 0) {
        granted_ = true;
        return;
    }
    std::lock_guard<std::mutex> lock(claims);
    // Read under the lock, so that two claims never count the same room; a
    // process always maps something, so nothing read (no memory to open the
    // file with) leaves no room.
    const size_t limit = common::addressSpaceLimit(), used = common::addressSpaceUsed();
    const size_t free = used != 0 && used < limit ? limit - used : 0;
    if (limit != 0 && free / kCompileRoom < running + 1) return;
    granted_ = counted_ = true;
    ++running;
}

CompileRoom::~CompileRoom() {
    if (!counted_) return;
    std::lock_guard<std::mutex> lock(claims);
    --running;
}

}  // namespace qljit
