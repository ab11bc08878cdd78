// The template-matching kernel and its launcher, one instance per input type.
#include <image/match_template.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <tables/type_table.hpp>

#include <type_traits>

#define QL_DEVICE_OP static __device__ __forceinline__
#include <image/image_rules.h>

namespace cuda {
namespace kernel {

namespace {

QL_DEFINE_MATCH_RULE(float, , fabsf)
QL_DEFINE_MATCH_RULE(double, , fabs)

constexpr unsigned kTile = 16;

template <typename outType, typename inType>
__device__ __forceinline__ outType element(const inType *p, dim_t at) {
    return outType(p[at]);
}

// The template's sum for the scale of LSAD and LSSD, in double: exact for
// the integer types (below 2^53), and for the floating types compensated
// (each addition's rounding error kept apart and added at the end), exact
// or correctly rounded for templates whose values cancel, where the rounded
// sum of the kernel's means is not (the sum of {1e8, 1, -1e8, 0} in single
// precision is 0).
template <typename inType>
__device__ double scaleSum(const CParam<inType> &tImg) {
    double sum = 0, compensation = 0;
    for (dim_t j = 0; j < tImg.dims[1]; ++j)
        for (dim_t i = 0; i < tImg.dims[0]; ++i) {
            const double v =
                element<double>(tImg.pointer, i * tImg.strides[0] + j * tImg.strides[1]);
            const double s = sum + v;
            if (std::is_floating_point<inType>::value)
                compensation += fabs(sum) >= fabs(v) ? (sum - s) + v : (v - s) + sum;
            sum = s;
        }
    return sum + compensation;
}

template <typename inType, typename outType>
__global__ void matchTemplateKernel(Param<outType> out, CParam<inType> sImg, CParam<inType> tImg,
                                    int mType, bool needMean, bool scaled, unsigned nBBS0,
                                    unsigned nBBS1, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const unsigned b2 = block.x / nBBS0, b3 = block.y / nBBS1;
    const dim_t gx = threadIdx.x + dim_t(block.x - b2 * nBBS0) * blockDim.x;
    const dim_t gy = threadIdx.y + dim_t(block.y - b3 * nBBS1) * blockDim.y;
    if (gx >= sImg.dims[0] || gy >= sImg.dims[1]) return;
    const dim_t tDim0 = tImg.dims[0], tDim1 = tImg.dims[1];
    const dim_t sDim0 = sImg.dims[0], sDim1 = sImg.dims[1];
    const inType *s = sImg.pointer + b2 * sImg.strides[2] + b3 * sImg.strides[3];
    const inType *t = tImg.pointer;
    const outType area = outType(tDim0 * tDim1);
    // The template's rounded mean is the zero-mean measures' term; the
    // scaled ones take its exact sum below instead.
    outType tMean = 0, wMean = 0;
    if (needMean) {
        if (!scaled) {
            for (dim_t j = 0; j < tDim1; ++j)
                for (dim_t i = 0; i < tDim0; ++i)
                    tMean += element<outType>(t, i * tImg.strides[0] + j * tImg.strides[1]);
            tMean /= area;
        }
        for (dim_t j = 0; j < tDim1; ++j)
            for (dim_t i = 0; i < tDim0; ++i)
                if (gx + i < sDim0 && gy + j < sDim1)
                    wMean += element<outType>(
                        s, (gx + i) * sImg.strides[0] + (gy + j) * sImg.strides[1]);
        wMean /= area;
    }
    // r = the window's mean over the template's, the latter from its exact
    // sum; a template whose sum is 0 is compared unscaled.
    const double tSum = scaled ? scaleSum(tImg) : 0;
    const outType r =
        tSum != 0 ? outType(double(wMean) / (tSum / double(tDim0 * tDim1))) : outType(1);
    outType disparity = 0;
    if (mType <= 5) {
        for (dim_t j = 0; j < tDim1; ++j)
            for (dim_t i = 0; i < tDim0; ++i) {
                const outType sv = gx + i < sDim0 && gy + j < sDim1
                                       ? element<outType>(s, (gx + i) * sImg.strides[0] +
                                                                 (gy + j) * sImg.strides[1])
                                       : outType(0);
                const outType tv = element<outType>(t, i * tImg.strides[0] + j * tImg.strides[1]);
                disparity += ql_match_term(mType, sv, tv, wMean, tMean, r);
            }
    }
    out.pointer[b2 * out.strides[2] + b3 * out.strides[3] + gy * out.strides[1] + gx] = disparity;
}

}  // namespace

template <typename inType, typename outType>
void matchTemplate(Param<outType> out, CParam<inType> sImg, CParam<inType> tImg, const int mType,
                   const bool needMean, const bool scaled) {
    const dim3 threads(kTile, kTile);
    const dim_t nBBS0 = divUp(sImg.dims[0], kTile), nBBS1 = divUp(sImg.dims[1], kTile);
    const LaunchGeometry geometry = blocksOver(threads, nBBS0 * sImg.dims[2], nBBS1 * sImg.dims[3]);
    QL_CUDA_RUN((matchTemplateKernel<inType, outType>), geometry, out, sImg, tImg, mType, needMean,
                scaled, static_cast<unsigned>(nBBS0), static_cast<unsigned>(nBBS1), geometry.grid);
}

QL_MATCH_TEMPLATE_INSTANCES(matchTemplate)

}  // namespace kernel
}  // namespace cuda
