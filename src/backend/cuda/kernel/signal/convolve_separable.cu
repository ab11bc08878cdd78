// The separable convolution pass of the CUDA backend: every line along
// dimension 0 or 1 of each (dim 2, dim 3) slice convolved with one filter
// of up to 31 taps, held in constant memory of this unit.
#include <signal/convolve.hpp>
#include <tables/instances.hpp>

#include <Param.hpp>
#include <kernel/launch.hpp>
#include <kernel/signal/convolve_math.hpp>
#include <tables/type_table.hpp>

namespace cuda {
namespace kernel {

namespace {

constexpr int kSepTile = 16;
constexpr int kSepMaxLen = int(convplan::kMaxSeparableLength);
constexpr int kSepTileLen = kSepTile + 2 * (kSepMaxLen - 1);

__constant__ __align__(16) unsigned char sFilter[kSepMaxLen * sizeof(cdouble)];

// Blocks of 16 x 16 outputs of one slice; grid x walks dims 0 and 2, grid y
// dims 1 and 3 (folded into x past the device limit). The block stages 16
// lines of 16 + 2 (fLen - 1) signal elements along convDim.
template <typename To, typename Ti, typename aT, int convDim, bool expand>
__global__ void convolve2_separable(Param<To> out, CParam<Ti> signal, int fLen, int nBBS0,
                                    int nBBS1, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    QL_CUDA_SHARED(Ti, tile, [kSepTile * kSepTileLen]);
    const int radius = fLen - 1;
    const int tileLen = kSepTile + 2 * radius;
    const unsigned b2 = block.x / unsigned(nBBS0);
    const unsigned b3 = block.y / unsigned(nBBS1);
    const int lx = threadIdx.x, ly = threadIdx.y;
    const dim_t ox = dim_t(kSepTile) * (block.x - b2 * unsigned(nBBS0)) + lx;
    const dim_t oy = dim_t(kSepTile) * (block.y - b3 * unsigned(nBBS1)) + ly;
    const int shift = expand ? 0 : fLen / 2;
    const Ti *src = signal.pointer + b2 * signal.strides[2] + b3 * signal.strides[3];
    To *dst = out.pointer + b2 * out.strides[2] + b3 * out.strides[3];
    const dim_t d0 = signal.dims[0], d1 = signal.dims[1];
    const int along = convDim == 0 ? lx : ly;
    const int across = convDim == 0 ? ly : lx;
    for (int t = along; t < tileLen; t += kSepTile) {
        const dim_t step = shift + (t - along) - radius;
        const dim_t i = convDim == 0 ? ox + step : ox;
        const dim_t j = convDim == 0 ? oy : oy + step;
        tile[across * kSepTileLen + t] = (i >= 0 && i < d0 && j >= 0 && j < d1)
                                             ? src[i * signal.strides[0] + j * signal.strides[1]]
                                             : conv::zero<Ti>();
    }
    __syncthreads();
    if (ox >= out.dims[0] || oy >= out.dims[1]) return;
    const int c = along + radius;
    const aT *taps = reinterpret_cast<const aT *>(sFilter);
    aT acc = conv::zero<aT>();
    for (int f = 0; f < fLen; f++)
        acc = conv::addTap<Ti, aT>(acc, taps[f], tile[across * kSepTileLen + c - f]);
    dst[oy * out.strides[1] + ox] = conv::Store<To, aT>::of(acc);
}

template <typename To, typename Ti, typename aT, int convDim, bool expand>
void launchSeparable(Param<To> out, CParam<Ti> signal, int fLen) {
    const dim_t nBBS0 = divUp(out.dims[0], kSepTile), nBBS1 = divUp(out.dims[1], kSepTile);
    const LaunchGeometry geometry =
        blocksOver(dim3(kSepTile, kSepTile), nBBS0 * signal.dims[2], nBBS1 * signal.dims[3]);
    QL_CUDA_RUN((convolve2_separable<To, Ti, aT, convDim, expand>), geometry, out, signal, fLen,
                int(nBBS0), int(nBBS1), geometry.grid);
}

}  // namespace

template <typename To, typename Ti, typename aT>
void convolve_separable(Param<To> out, CParam<Ti> signal, CParam<aT> filter, int convDim,
                        bool expand) {
    const dim_t len = filter.dims[0] * filter.dims[1] * filter.dims[2] * filter.dims[3];
    if (!convplan::separableLengthFits(len)) QL_SUPPORT_ERROR("CUDA");
    QL_CUDA_CHECK(cudaMemcpyToSymbolAsync(sFilter, filter.pointer, size_t(len) * sizeof(aT), 0,
                                          cudaMemcpyDeviceToDevice,
                                          cuda::deviceStream(cuda::activeDeviceIndex())));
    const int fLen = int(len);
    if (convDim == 0) {
        if (expand)
            launchSeparable<To, Ti, aT, 0, true>(out, signal, fLen);
        else
            launchSeparable<To, Ti, aT, 0, false>(out, signal, fLen);
    } else {
        if (expand)
            launchSeparable<To, Ti, aT, 1, true>(out, signal, fLen);
        else
            launchSeparable<To, Ti, aT, 1, false>(out, signal, fLen);
    }
}

QL_CONVOLVE_SEPARABLE_INSTANCES

}  // namespace kernel
}  // namespace cuda
