// The gradient kernel and its launcher: blocks of 32 x 8 threads, each
// staging its tile with a one-element halo in shared memory; a neighbour
// beyond the slice's edge is the edge element itself, so the one-sided
// differences on the first and last index follow from the same formula.
#include <image/gradient.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <tables/type_table.hpp>

namespace cuda {
namespace kernel {

namespace {

constexpr int kGradTX = 32;
constexpr int kGradTY = 8;
constexpr int kGradRow = kGradTX + 2;

// f (next - previous) in T's arithmetic, complex values part by part.
template <typename T>
struct GradArith {
    using R = T;
    static __device__ __forceinline__ T zero() { return T(0); }
    static __device__ __forceinline__ T scaledDiff(R f, T next, T prev) {
        return f * (next - prev);
    }
};

template <typename C, typename Real>
struct ComplexGradArith {
    using R = Real;
    static __device__ __forceinline__ C zero() {
        C c;
        c.x = Real(0);
        c.y = Real(0);
        return c;
    }
    static __device__ __forceinline__ C scaledDiff(R f, C next, C prev) {
        C c;
        c.x = f * (next.x - prev.x);
        c.y = f * (next.y - prev.y);
        return c;
    }
};

template <>
struct GradArith<cfloat> : ComplexGradArith<cfloat, float> {};
template <>
struct GradArith<cdouble> : ComplexGradArith<cdouble, double> {};

// Tile cell (y, x), y from -1 to kGradTY and x from -1 to kGradTX.
__device__ __forceinline__ int cell(int y, int x) { return (y + 1) * kGradRow + (x + 1); }

// Grid x walks the blocks of dims 0 and 2, grid y those of dims 1 and 3.
template <typename T>
__global__ void __launch_bounds__(kGradTX *kGradTY)
    gradient_kernel(Param<T> grad0, Param<T> grad1, CParam<T> in, int blocksPerMatX,
                    int blocksPerMatY, BlockGrid grid) {
    using A = GradArith<T>;
    using R = typename A::R;
    QL_CUDA_SHARED(T, scratch, [(kGradTY + 2) * kGradRow]);
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const int tx = threadIdx.x, ty = threadIdx.y;
    const unsigned idz = block.x / unsigned(blocksPerMatX);
    const unsigned idw = block.y / unsigned(blocksPerMatY);
    const dim_t xB = dim_t(block.x - idz * unsigned(blocksPerMatX)) * kGradTX;
    const dim_t yB = dim_t(block.y - idw * unsigned(blocksPerMatY)) * kGradTY;
    const dim_t idx = xB + tx, idy = yB + ty;
    const dim_t d0 = in.dims[0], d1 = in.dims[1];
    const bool cond = idx >= d0 || idy >= d1 || idz >= in.dims[2] || idw >= in.dims[3];
    const int xmax = int(d0 - xB < kGradTX ? d0 - xB : kGradTX);
    const int ymax = int(d1 - yB < kGradTY ? d1 - yB : kGradTY);
    const dim_t s0 = in.strides[0];
    const dim_t iIdx = idw * in.strides[3] + idz * in.strides[2] + idy * in.strides[1] + idx * s0;
    const T *src = in.pointer;
    scratch[cell(ty, tx)] = cond ? A::zero() : src[iIdx];
    __syncthreads();
    if (ty == 0) {
        scratch[cell(-1, tx)] =
            (cond || idy == 0) ? scratch[cell(0, tx)] : src[iIdx - in.strides[1]];
        scratch[cell(ymax, tx)] = (cond || idy + ymax >= d1) ? scratch[cell(ymax - 1, tx)]
                                                             : src[iIdx + ymax * in.strides[1]];
    }
    if (tx == 0) {
        scratch[cell(ty, -1)] = (cond || idx == 0) ? scratch[cell(ty, 0)] : src[iIdx - s0];
        scratch[cell(ty, xmax)] =
            (cond || idx + xmax >= d0) ? scratch[cell(ty, xmax - 1)] : src[iIdx + xmax * s0];
    }
    __syncthreads();
    if (cond) return;
    const R xf = (idx == 0 || idx >= d0 - 1) ? R(1) : R(0.5);
    const R yf = (idy == 0 || idy >= d1 - 1) ? R(1) : R(0.5);
    grad0.pointer[idw * grad0.strides[3] + idz * grad0.strides[2] + idy * grad0.strides[1] +
                  idx * grad0.strides[0]] =
        A::scaledDiff(xf, scratch[cell(ty, tx + 1)], scratch[cell(ty, tx - 1)]);
    grad1.pointer[idw * grad1.strides[3] + idz * grad1.strides[2] + idy * grad1.strides[1] +
                  idx * grad1.strides[0]] =
        A::scaledDiff(yf, scratch[cell(ty + 1, tx)], scratch[cell(ty - 1, tx)]);
}

}  // namespace

template <typename T>
void gradient(Param<T> grad0, Param<T> grad1, CParam<T> in) {
    const dim_t blocksPerMatX = divUp(in.dims[0], kGradTX);
    const dim_t blocksPerMatY = divUp(in.dims[1], kGradTY);
    const LaunchGeometry geometry =
        blocksOver(dim3(kGradTX, kGradTY), blocksPerMatX * in.dims[2], blocksPerMatY * in.dims[3]);
    QL_CUDA_RUN(gradient_kernel<T>, geometry, grad0, grad1, in, int(blocksPerMatX),
                int(blocksPerMatY), geometry.grid);
}

QL_INSTANCES(gradient, QL_GRADIENT_TYPES)

}  // namespace kernel
}  // namespace cuda
