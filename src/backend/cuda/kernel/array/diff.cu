// The difference kernels and their launcher, one kernel instance per element
// type, dimension and order.
#include <array/diff.hpp>
#include <tables/instances.hpp>

#include <kernel/elements.hpp>
#include <kernel/launch.hpp>
#include <tables/type_table.hpp>

#include <type_traits>

namespace cuda {
namespace kernel {

namespace {

// Subtraction and addition in T's arithmetic: integers wrap modulo their
// width (computed unsigned, where wrapping is defined), complex values part
// by part.
template <typename T, typename Enable = void>
struct Arith {
    static __device__ __forceinline__ T sub(T a, T b) { return a - b; }
    static __device__ __forceinline__ T add(T a, T b) { return a + b; }
};

template <typename T>
struct Arith<T, typename std::enable_if<std::is_integral<T>::value>::type> {
    using U = typename std::make_unsigned<T>::type;
    static __device__ __forceinline__ T sub(T a, T b) { return static_cast<T>(U(U(a) - U(b))); }
    static __device__ __forceinline__ T add(T a, T b) { return static_cast<T>(U(U(a) + U(b))); }
};

template <typename C>
struct ComplexArith {
    static __device__ __forceinline__ C sub(C a, C b) {
        C c;
        c.x = a.x - b.x;
        c.y = a.y - b.y;
        return c;
    }
    static __device__ __forceinline__ C add(C a, C b) {
        C c;
        c.x = a.x + b.x;
        c.y = a.y + b.y;
        return c;
    }
};

template <>
struct Arith<cfloat> : ComplexArith<cfloat> {};
template <>
struct Arith<cdouble> : ComplexArith<cdouble> {};

constexpr unsigned kDiffTile = 16;

}  // namespace

// One thread per output element; dimension 2 is folded into grid x and
// dimension 3 into grid y.
template <typename T, int dim, bool isDiff2>
__global__ void diff_kernel(Param<T> out, CParam<T> in, unsigned blocksPerMatX,
                            unsigned blocksPerMatY, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const unsigned idz = block.x / blocksPerMatX;
    const unsigned idw = block.y / blocksPerMatY;
    const dim_t idx = dim_t(block.x - idz * blocksPerMatX) * blockDim.x + threadIdx.x;
    const dim_t idy = dim_t(block.y - idw * blocksPerMatY) * blockDim.y + threadIdx.y;
    if (idx >= out.dims[0] || idy >= out.dims[1] || idz >= out.dims[2] || idw >= out.dims[3])
        return;
    const dim_t iMem0 = idw * in.strides[3] + idz * in.strides[2] + idy * in.strides[1] + idx;
    const dim_t iMem1 = iMem0 + in.strides[dim];
    const dim_t oMem = idw * out.strides[3] + idz * out.strides[2] + idy * out.strides[1] + idx;
    using A = Arith<T>;
    if (isDiff2) {
        const dim_t iMem2 = iMem1 + in.strides[dim];
        out.pointer[oMem] =
            A::add(A::sub(A::sub(in.pointer[iMem2], in.pointer[iMem1]), in.pointer[iMem1]),
                   in.pointer[iMem0]);
    } else {
        out.pointer[oMem] = A::sub(in.pointer[iMem1], in.pointer[iMem0]);
    }
}

template <typename T, int dim, bool isDiff2>
void launchDiff(Param<T> out, CParam<T> in, int indims) {
    const dim3 threads = dim == 0 && indims == 1 ? dim3(256, 1) : dim3(kDiffTile, kDiffTile);
    const dim_t bx = divUp(out.dims[0], kDiffTile), by = divUp(out.dims[1], kDiffTile);
    const LaunchGeometry geometry = blocksOver(threads, bx * out.dims[2], by * out.dims[3]);
    QL_CUDA_RUN((diff_kernel<T, dim, isDiff2>), geometry, out, in, static_cast<unsigned>(bx),
                static_cast<unsigned>(by), geometry.grid);
}

template <typename T, bool isDiff2>
void launchAlong(Param<T> out, CParam<T> in, const int dim, const int indims) {
    switch (dim) {
        case 0:
            launchDiff<T, 0, isDiff2>(out, in, indims);
            break;
        case 1:
            launchDiff<T, 1, isDiff2>(out, in, indims);
            break;
        case 2:
            launchDiff<T, 2, isDiff2>(out, in, indims);
            break;
        case 3:
            launchDiff<T, 3, isDiff2>(out, in, indims);
            break;
    }
}

template <typename T>
void diff(Param<T> out, CParam<T> in, const int dim, const bool isDiff2, const int indims) {
    if (isDiff2)
        launchAlong<T, true>(out, in, dim, indims);
    else
        launchAlong<T, false>(out, in, dim, indims);
}

QL_INSTANCES(diff, QL_TYPE_TABLE)

}  // namespace kernel
}  // namespace cuda
