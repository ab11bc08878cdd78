// The handle state of the BLAS and solver stand-ins, and the room their
// host library needs.
#include "library_call.hpp"

#include <core/address_space.hpp>

#include <algorithm>
#include <atomic>

namespace cudahost {
namespace library {

bool initHandle(HandleState &state) {
    int count = 0;
    if (cudaGetDeviceCount(&count) != cudaSuccess || count == 0) return false;
    int device = 0;
    if (cudaGetDevice(&device) != cudaSuccess) return false;
    state.device = device;
    state.stream = nullptr;
    return true;
}

namespace {

// The host library's buffer for one calling thread, with what the routine
// allocates besides.
constexpr size_t kBufferRoom = size_t(144) << 20;

std::atomic<unsigned> running{0};  // routines of the host library running now
std::atomic<unsigned> buffers{0};  // the most that ran at once: buffers the library keeps

}  // namespace

bool hostLibraryHasRoom() {
    const size_t limit = common::addressSpaceLimit();
    if (limit == 0 || running.load() < buffers.load()) return true;
    const size_t used = common::addressSpaceUsed();
    return used < limit && limit - used >= kBufferRoom;
}

LibraryWork countedLibraryWork(LibraryWork work) {
    return [work = std::move(work)] {
        const unsigned now = running.fetch_add(1) + 1;
        const cudaError_t status = work();
        unsigned seen = buffers.load();
        while (seen < now && !buffers.compare_exchange_weak(seen, now)) {
        }
        running.fetch_sub(1);
        return status;
    };
}

}  // namespace library
}  // namespace cudahost
