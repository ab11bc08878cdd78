// The unwrap and wrap kernels and their launchers: unwrap writes every window
// element once (zero outside the plane), wrap gathers, per output element,
// the window elements that lie on it, so that no two threads write one
// element.
#include <image/wrap.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <tables/type_table.hpp>

#include <type_traits>

namespace cuda {
namespace kernel {

namespace {

// Sums in T's arithmetic: integers wrap modulo their width (computed
// unsigned), complex values part by part.
template <typename T>
struct Sum {
    static __device__ __forceinline__ T add(T a, T b) { return a + b; }
};
template <typename T>
struct WrappingSum {
    static __device__ __forceinline__ T add(T a, T b) {
        using U = typename std::make_unsigned<T>::type;
        return static_cast<T>(U(U(a) + U(b)));
    }
};
template <typename C>
struct ComplexSum {
    static __device__ __forceinline__ C add(C a, C b) {
        C c;
        c.x = a.x + b.x;
        c.y = a.y + b.y;
        return c;
    }
};
template <>
struct Sum<char> : WrappingSum<char> {};
template <>
struct Sum<unsigned char> : WrappingSum<unsigned char> {};
template <>
struct Sum<short> : WrappingSum<short> {};
template <>
struct Sum<unsigned short> : WrappingSum<unsigned short> {};
template <>
struct Sum<int> : WrappingSum<int> {};
template <>
struct Sum<unsigned> : WrappingSum<unsigned> {};
template <>
struct Sum<intl> : WrappingSum<intl> {};
template <>
struct Sum<uintl> : WrappingSum<uintl> {};
template <>
struct Sum<cfloat> : ComplexSum<cfloat> {};
template <>
struct Sum<cdouble> : ComplexSum<cdouble> {};

unsigned nextPowerOfTwo(dim_t v) {
    unsigned p = 1;
    while (p < v && p < 256) p <<= 1;
    return p;
}

}  // namespace

// Grid x: window groups; grid y: the planes of dimensions 2 and 3.
template <typename T, bool is_column>
__global__ void unwrap_kernel(Param<T> out, CParam<T> in, dim_t wx, dim_t wy, dim_t sx, dim_t sy,
                              dim_t px, dim_t py, dim_t nx, dim_t reps, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const dim_t z = dim_t(block.y) % in.dims[2];
    const dim_t w4 = dim_t(block.y) / in.dims[2];
    if (w4 >= in.dims[3]) return;
    const dim_t w = is_column ? dim_t(block.x) * blockDim.y + threadIdx.y
                              : dim_t(block.x) * blockDim.x + threadIdx.x;
    if (w >= (is_column ? out.dims[1] : out.dims[0])) return;
    const dim_t startX = (w % nx) * sx - px, startY = (w / nx) * sy - py;
    const T *src = in.pointer + z * in.strides[2] + w4 * in.strides[3];
    T *dst = out.pointer + z * out.strides[2] + w4 * out.strides[3] +
             (is_column ? w * out.strides[1] : w);
    const dim_t length = wx * wy;
    for (dim_t k = 0; k < reps; ++k) {
        const dim_t e = is_column ? k * blockDim.x + threadIdx.x : k * blockDim.y + threadIdx.y;
        if (e >= length) return;
        const dim_t x = startX + e % wx, y = startY + e / wx;
        T value{};
        if (x >= 0 && x < in.dims[0] && y >= 0 && y < in.dims[1])
            value = src[y * in.strides[1] + x];
        dst[is_column ? e : e * out.strides[1]] = value;
    }
}

template <typename T>
void unwrap(Param<T> out, CParam<T> in, const dim_t wx, const dim_t wy, const dim_t sx,
            const dim_t sy, const dim_t px, const dim_t py, const dim_t nx, const bool is_column) {
    const dim_t planes = out.dims[2] * out.dims[3];
    if (is_column) {
        const unsigned tx = nextPowerOfTwo(out.dims[0]), ty = 256 / tx;
        const dim_t reps = divUp(wx * wy, tx);
        const LaunchGeometry g = blocksOver(dim3(tx, ty), divUp(out.dims[1], ty), planes);
        QL_CUDA_RUN((unwrap_kernel<T, true>), g, out, in, wx, wy, sx, sy, px, py, nx, reps, g.grid);
    } else {
        const dim_t reps = divUp(wx * wy, 8);
        const LaunchGeometry g = blocksOver(dim3(32, 8), divUp(out.dims[0], 32), planes);
        QL_CUDA_RUN((unwrap_kernel<T, false>), g, out, in, wx, wy, sx, sy, px, py, nx, reps,
                    g.grid);
    }
}

// One thread per output element; grid x holds the blocks of dimension 0 per
// plane of dimension 2, grid y those of dimension 1 per plane of dimension 3.
template <typename T, bool is_column>
__global__ void wrap_kernel(Param<T> out, CParam<T> in, dim_t wx, dim_t wy, dim_t sx, dim_t sy,
                            dim_t px, dim_t py, dim_t nx, dim_t ny, dim_t blocks_x, dim_t blocks_y,
                            BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const dim_t z = dim_t(block.x) / blocks_x, t = dim_t(block.y) / blocks_y;
    const dim_t X = threadIdx.x + blockDim.x * (dim_t(block.x) - z * blocks_x);
    const dim_t Y = threadIdx.y + blockDim.y * (dim_t(block.y) - t * blocks_y);
    if (X >= out.dims[0] || Y >= out.dims[1]) return;
    const dim_t PX = X + px, PY = Y + py;
    const dim_t iEnd = PX / sx < nx - 1 ? PX / sx : nx - 1;
    const dim_t jEnd = PY / sy < ny - 1 ? PY / sy : ny - 1;
    const dim_t xOff = PX - sx * iEnd, yOff = PY - sy * jEnd;
    const T *src = in.pointer + z * in.strides[2] + t * in.strides[3];
    T v{};
    for (dim_t j = jEnd, y = yOff; j >= 0 && y < wy; --j, y += sy) {
        for (dim_t i = iEnd, x = xOff; i >= 0 && x < wx; --i, x += sx) {
            const dim_t w = j * nx + i, e = y * wx + x;
            v = Sum<T>::add(v, src[is_column ? w * in.strides[1] + e : w + e * in.strides[1]]);
        }
    }
    out.pointer[Y * out.strides[1] + z * out.strides[2] + t * out.strides[3] + X] = v;
}

template <typename T>
void wrap(Param<T> out, CParam<T> in, const dim_t wx, const dim_t wy, const dim_t sx,
          const dim_t sy, const dim_t px, const dim_t py, const bool is_column) {
    const dim_t nx = (out.dims[0] + 2 * px - wx) / sx + 1;
    const dim_t ny = (out.dims[1] + 2 * py - wy) / sy + 1;
    const dim_t blocks_x = divUp(out.dims[0], 32), blocks_y = divUp(out.dims[1], 8);
    const LaunchGeometry g =
        blocksOver(dim3(32, 8), blocks_x * out.dims[2], blocks_y * out.dims[3]);
    if (is_column)
        QL_CUDA_RUN((wrap_kernel<T, true>), g, out, in, wx, wy, sx, sy, px, py, nx, ny, blocks_x,
                    blocks_y, g.grid);
    else
        QL_CUDA_RUN((wrap_kernel<T, false>), g, out, in, wx, wy, sx, sy, px, py, nx, ny, blocks_x,
                    blocks_y, g.grid);
}

QL_INSTANCES(unwrap, QL_TYPE_TABLE)
QL_INSTANCES(wrap, QL_TYPE_TABLE)

}  // namespace kernel
}  // namespace cuda
