// Host memory of the function interface: plain C heap memory, also behind
// every text the library hands out.
#include <ql/memory.h>

#include "frame.hpp"

#include <cstdlib>

ql_err ql_alloc_host(void **ptr, const dim_t bytes) {
    return frame([&] {
        QL_ARG_ASSERT(0, ptr != nullptr);
        QL_ARG_ASSERT(1, bytes >= 0);
        void *out = std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1);
        if (out == nullptr) QL_ERROR("Out of host memory", QL_ERR_OUT_OF_MEMORY);
        *ptr = out;
    });
}

ql_err ql_free_host(void *ptr) {
    return frame([&] { std::free(ptr); });
}
