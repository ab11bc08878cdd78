// The handle state of the BLAS and solver stand-ins.
#include "library_call.hpp"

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

}  // namespace library
}  // namespace cudahost
