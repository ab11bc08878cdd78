/*
 * Fits the CPU platform's worker thread count to the free address space.
 */
#include "address_limit.hpp"

#include <algorithm>

namespace opencl {

unsigned driverThreadsForRoom(size_t free, unsigned cores) {
    cores = std::max(1u, cores);
    const size_t fixed = kDriverStartRoom + kFirstBuildRoom;
    if (free <= fixed) return 1;
    // With 1320 MB free, 640 remain after the fixed 680, giving 4 threads given enough cores.
    const size_t fit = (free - fixed) / (2 * kDriverThreadRoom);
    return static_cast<unsigned>(std::clamp<size_t>(fit, 1, cores));
}

}  // namespace opencl
