// Host memory of the function interface: plain C heap memory, also behind
// every text the library hands out.
#include <ql/memory.h>

#include "frame.hpp"

#include <cstdlib>

namespace {

// The frame of the host-memory calls: they need no device and no state of
// the library, so unlike frame() they work at exit too, where
// ql_get_last_error hands its text over in such a buffer.
template <typename Work>
ql_err hostFrame(Work &&work) noexcept {
    try {
        work();
        return QL_SUCCESS;
    } catch (...) {
        return common::exceptionToCode();
    }
}

}  // namespace

ql_err ql_alloc_host(void **ptr, const dim_t bytes) {
    return hostFrame([&] {
        QL_ARG_ASSERT(0, ptr != nullptr);
        QL_ARG_ASSERT(1, bytes >= 0);
        void *out = std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1);
        if (out == nullptr) QL_ERROR("Out of host memory", QL_ERR_OUT_OF_MEMORY);
        *ptr = out;
    });
}

ql_err ql_free_host(void *ptr) {
    return hostFrame([&] { std::free(ptr); });
}
