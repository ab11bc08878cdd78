// The handle state of the BLAS and solver stand-ins, and the room their
// host library needs.
#include "library_call.hpp"

#include <core/host_blas_room.hpp>

#include <cblas.h>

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

bool hostLibraryHasRoom() {
    const int threads = openblas_get_num_threads();
    return common::hostBlasHasRoom(threads > 1 ? unsigned(threads - 1) : 0u);
}

LibraryWork countedLibraryWork(LibraryWork work) {
    return [work = std::move(work)] {
        const common::HostBlasRun run;
        return work();
    };
}

}  // namespace library
}  // namespace cudahost
