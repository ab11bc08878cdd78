// The execution policy of the backend's thrust calls: thrustPolicy's stream,
// with the algorithms' temporary storage (a sort's key and index buffers,
// say) taken from the device memory manager. A repeated call then reuses the
// manager's cached buffers instead of allocating and freeing device memory
// on every call, and the bytes count against the manager's limits; a failed
// allocation is the manager's out-of-memory error.
#pragma once

#include <memory.hpp>
#include <thrust_utils.hpp>

#include <cstddef>

namespace cuda {

struct ThrustTemporaries {
    using value_type = char;
    char *allocate(std::ptrdiff_t bytes) {
        return allocDeviceMemory<char>(static_cast<dim_t>(bytes));
    }
    void deallocate(char *ptr, size_t) { freeDeviceMemory<char>(ptr); }
};

inline auto devicePolicy(cudaStream_t stream) { return thrustPolicy(stream, ThrustTemporaries()); }

}  // namespace cuda
