// The sorts' thrust temporaries come from the device memory manager: they
// are cached there after a sort, and a repeated sort allocates nothing new
// from the device.
#if __has_include(<cudahost/control.hpp>)
#include "array_test_util.hpp"

#include <memory.hpp>
#include <array/sort.hpp>

using namespace arraytest;
using cuda::Array;

namespace {

class SortTemporaries : public CudaArrayTest {};

struct PoolBytes {
    size_t held, inUse, buffersInUse;
};

PoolBytes poolBytes() {
    size_t allocBytes = 0, allocBuffers = 0, lockBytes = 0, lockBuffers = 0;
    cuda::deviceMemoryInfo(&allocBytes, &allocBuffers, &lockBytes, &lockBuffers);
    return {allocBytes, lockBytes, lockBuffers};
}

Array<float> descending(dim_t d0, dim_t d1) {
    const dim_t n = d0 * d1;
    std::vector<float> values(static_cast<size_t>(n));
    for (dim_t i = 0; i < n; i++) values[static_cast<size_t>(i)] = float(n - i);
    Array<float> in = cuda::arrayFromHostData<float>(d4(d0, d1), values.data());
    in.eval();
    return in;
}

TEST_F(SortTemporaries, ComeFromTheMemoryManager) {
    constexpr dim_t n = 1 << 16;
    const Array<float> line = descending(n, 1);
    const Array<float> lines = descending(256, n / 256);
    // One line (a sort of the keys), and lines along dimension 1 (a stable
    // sort with positions, then the grouping by line).
    const struct {
        const char *name;
        std::function<void()> sort;
    } cases[] = {
        {"sort", [&] { cuda::sort<float, true>(line, 0).eval(); }},
        {"sort_index",
         [&] {
             Array<float> values = cuda::emptyArray<float>(d4(1));
             Array<unsigned> indices = cuda::emptyArray<unsigned>(d4(1));
             cuda::sort_index<float, false>(values, indices, lines, 1);
         }},
    };
    for (const auto &c : cases) {
        cuda::collectGarbage();
        const size_t live = cudahost::liveAllocations();
        c.sort();
        const PoolBytes after = poolBytes();
        // The temporaries are back in the manager's cache, not freed.
        EXPECT_GE(after.held - after.inUse, n * sizeof(float)) << c.name;
        const size_t liveAfterFirst = cudahost::liveAllocations();
        EXPECT_GT(liveAfterFirst, live) << c.name;
        for (int k = 0; k < 3; k++) c.sort();
        EXPECT_EQ(liveAfterFirst, cudahost::liveAllocations()) << c.name;
    }
}

}  // namespace
#endif
