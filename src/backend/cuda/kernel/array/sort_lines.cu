// The type-independent steps of the sorts: positions within a line and the
// gather of elements by their bits.
#include <kernel/array/sort_keys.hpp>
#include <kernel/array/sort_order.hpp>
#include <thrust_memory.hpp>

#include <thrust/gather.h>
#include <thrust/sort.h>
#include <thrust/transform.h>

#include <cstdint>

namespace cuda {
namespace kernel {

namespace {

struct PositionInLine {
    unsigned len;
    __host__ __device__ unsigned operator()(const unsigned p) const { return p % len; }
};

struct Bits16 {
    uint64_t low, high;
};

template <typename B>
void gatherBits(const void *in, const unsigned *perm, void *out, size_t n, cudaStream_t stream) {
    const auto map = thrustPointer(perm);
    thrust::gather(devicePolicy(stream), map, map + n, thrustPointer(static_cast<const B *>(in)),
                   thrustPointer(static_cast<B *>(out)));
}

}  // namespace

void positionsInLineRaw(const unsigned *perm, unsigned *out, size_t n, unsigned len,
                        cudaStream_t stream) {
    const auto positions = thrustPointer(perm);
    thrust::transform(devicePolicy(stream), positions, positions + n, thrustPointer(out),
                      PositionInLine{len});
}

void gatherRaw(const void *in, const unsigned *perm, void *out, size_t n, size_t bytes,
               cudaStream_t stream) {
    switch (bytes) {
        case 1:
            gatherBits<uint8_t>(in, perm, out, n, stream);
            break;
        case 2:
            gatherBits<uint16_t>(in, perm, out, n, stream);
            break;
        case 4:
            gatherBits<uint32_t>(in, perm, out, n, stream);
            break;
        case 8:
            gatherBits<uint64_t>(in, perm, out, n, stream);
            break;
        default:
            gatherBits<Bits16>(in, perm, out, n, stream);
            break;
    }
}

}  // namespace kernel
}  // namespace cuda
