// The resize kernel and its launcher: one thread per output element, every
// plane of dimensions 2 and 3 in one launch.
#include <image/transform.hpp>
#include <tables/instances.hpp>

#include <kernel/image/sampling.hpp>
#include <kernel/launch.hpp>
#include <tables/type_table.hpp>

namespace cuda {
namespace kernel {

namespace {

constexpr unsigned kTile = 16;

// The bilinear blend of resize: single-precision weights, the samples and
// the sum in the blend type of T, kept within the four samples; a sample of
// weight 0 takes no part (in the range t1 stands for it).
template <typename T>
__device__ __forceinline__ T resizeBilinear(const T *in, dim_t stride1, const ql_resize_axis &ax,
                                            const ql_resize_axis &ay) {
    using B = Blend<T>;
    using W = typename B::W;
    using V = typename B::V;
    const float a = ay.frac, b = ax.frac;
    const W w1 = W((1.0f - a) * (1.0f - b)), w2 = W(a * (1.0f - b)), w3 = W((1.0f - a) * b),
            w4 = W(a * b);
    const T t1 = in[ax.i0 + ay.i0 * stride1], t2 = in[ax.i0 + ay.i1 * stride1];
    const T t3 = in[ax.i1 + ay.i0 * stride1], t4 = in[ax.i1 + ay.i1 * stride1];
    BlendRange<T> range;
    range.take(t1);
    range.take(QL_BLEND_TAKEN(w2, t2, t1));
    range.take(QL_BLEND_TAKEN(w3, t3, t1));
    range.take(QL_BLEND_TAKEN(w4, t4, t1));
    const V p1 = B::load(t1), p2 = B::load(t2), p3 = B::load(t3), p4 = B::load(t4);
    return range.keep(
        B::add(B::add(B::add(weighted<B>(w1, p1), weighted<B>(w2, p2)), weighted<B>(w3, p3)),
               weighted<B>(w4, p4)));
}

}  // namespace

template <typename T, ql_interp_type method>
__global__ void resize_kernel(Param<T> out, CParam<T> in, unsigned bx, unsigned by, float xf,
                              float yf, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const unsigned imgX = block.x / bx, imgY = block.y / by;
    const int ox = int((block.x - imgX * bx) * blockDim.x + threadIdx.x);
    const int oy = int((block.y - imgY * by) * blockDim.y + threadIdx.y);
    if (ox >= out.dims[0] || oy >= out.dims[1]) return;
    const T *src = in.pointer + dim_t(imgX) * in.strides[2] + dim_t(imgY) * in.strides[3];
    T *dst = out.pointer + dim_t(imgX) * out.strides[2] + dim_t(imgY) * out.strides[3];
    T value;
    if (method == QL_INTERP_BILINEAR) {
        value = resizeBilinear<T>(src, in.strides[1], ql_resize_bilinear_axis(ox, xf, in.dims[0]),
                                  ql_resize_bilinear_axis(oy, yf, in.dims[1]));
    } else {
        const int ix = method == QL_INTERP_NEAREST ? ql_resize_nearest(ox, xf, in.dims[0])
                                                   : ql_resize_lower(ox, xf, in.dims[0]);
        const int iy = method == QL_INTERP_NEAREST ? ql_resize_nearest(oy, yf, in.dims[1])
                                                   : ql_resize_lower(oy, yf, in.dims[1]);
        value = src[ix + dim_t(iy) * in.strides[1]];
    }
    dst[ox + dim_t(oy) * out.strides[1]] = value;
}

template <typename T, ql_interp_type method>
void resizeWith(Param<T> out, CParam<T> in) {
    const dim_t bx = divUp(out.dims[0], kTile), by = divUp(out.dims[1], kTile);
    const float xf = float(in.dims[0]) / float(out.dims[0]);
    const float yf = float(in.dims[1]) / float(out.dims[1]);
    const LaunchGeometry g = blocksOver(dim3(kTile, kTile), bx * in.dims[2], by * in.dims[3]);
    QL_CUDA_RUN((resize_kernel<T, method>), g, out, in, static_cast<unsigned>(bx),
                static_cast<unsigned>(by), xf, yf, g.grid);
}

template <typename T>
void resize(Param<T> out, CParam<T> in, const ql_interp_type method) {
    switch (method) {
        case QL_INTERP_NEAREST:
            resizeWith<T, QL_INTERP_NEAREST>(out, in);
            break;
        case QL_INTERP_BILINEAR:
            resizeWith<T, QL_INTERP_BILINEAR>(out, in);
            break;
        case QL_INTERP_LOWER:
            resizeWith<T, QL_INTERP_LOWER>(out, in);
            break;
        default:
            QL_ERROR("Unsupported interpolation type", QL_ERR_INVALID_ARGUMENT);
    }
}

QL_INSTANCES(resize, QL_TYPE_TABLE)

}  // namespace kernel
}  // namespace cuda
