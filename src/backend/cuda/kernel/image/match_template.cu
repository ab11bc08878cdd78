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

// The sums of the scale of LSAD and LSSD: compensated in the map's type for
// floating input, exact in 64-bit integers for integer input.
template <typename inType, typename outType>
using ScaleSum = std::conditional_t<std::is_floating_point<inType>::value, outType, long long>;

QL_DEFINE_MATCH_SUM_RULE(float, )
QL_DEFINE_MATCH_SUM_RULE(double, )
QL_DEFINE_MATCH_SUM_RULE(long long, )
QL_DEFINE_MATCH_SCALE_RULE(float, )
QL_DEFINE_MATCH_SCALE_RULE(double, )

// The scale's sum of the n0 x n1 elements from p (steps s0 and s1), the
// window's and the template's alike: the same steps in the same order, so
// that a window equal to the template has its sum, a scale of exactly 1
// and a map of exactly 0.
template <typename inType, typename outType>
__device__ __forceinline__ outType scaleSum(const inType *p, dim_t s0, dim_t s1, dim_t n0,
                                            dim_t n1) {
    using Sum = ScaleSum<inType, outType>;
    Sum hi = 0, lo = 0;
    for (dim_t j = 0; j < n1; ++j)
        for (dim_t i = 0; i < n0; ++i) ql_match_sum_add(&hi, &lo, Sum(p[i * s0 + j * s1]));
    return outType(ql_match_sum_of(hi, lo));
}

QL_DEFINE_MATCH_ZERO_RULE(float, f, long long, 10, 24, -149)
QL_DEFINE_MATCH_ZERO_RULE(double, d, long long, 66, 53, -1074)

// Whether the n0 x n1 values from p (steps s0 and s1) sum to exactly 0, for
// floating values, in the exact sum *exact; integer values have exact sums of
// their own and need none.
template <typename T>
struct ExactZero {
    struct Sum {};
    static __device__ __forceinline__ bool of(Sum *, const T *, dim_t, dim_t, dim_t, dim_t) {
        return false;
    }
};

#define QL_EXACTLY_ZERO(T, SUF)                                                                    \
    template <>                                                                                    \
    struct ExactZero<T> {                                                                          \
        using Sum = ql_match_exact##SUF;                                                           \
        static __device__ __forceinline__ bool of(Sum *exact, const T *p, dim_t s0, dim_t s1,      \
                                                  dim_t n0, dim_t n1) {                            \
            *exact = Sum{};                                                                        \
            exact->finite = 1;                                                                     \
            for (dim_t j = 0; j < n1; ++j)                                                         \
                for (dim_t i = 0; i < n0; ++i) ql_match_exact_add##SUF(exact, p[i * s0 + j * s1]); \
            return ql_match_exact_zero##SUF(exact);                                                \
        }                                                                                          \
    };
QL_EXACTLY_ZERO(float, f)
QL_EXACTLY_ZERO(double, d)
#undef QL_EXACTLY_ZERO

// The template's sum for the scale, once per call (one thread): 0 where its
// values sum to exactly 0, so that it is compared unscaled. The exact sum's
// limbs, indexed at run time, lie in shared memory, where a local array
// would take a stack frame of the thread.
template <typename inType, typename outType>
__global__ void templateSumKernel(outType *sum, CParam<inType> tImg) {
    __shared__ typename ExactZero<inType>::Sum exact;
    const dim_t s0 = tImg.strides[0], s1 = tImg.strides[1], n0 = tImg.dims[0], n1 = tImg.dims[1];
    *sum = ExactZero<inType>::of(&exact, tImg.pointer, s0, s1, n0, n1)
               ? outType(0)
               : scaleSum<inType, outType>(tImg.pointer, s0, s1, n0, n1);
}

template <typename inType, typename outType>
__global__ void matchTemplateKernel(Param<outType> out, CParam<inType> sImg, CParam<inType> tImg,
                                    const outType *tSum, int mType, bool needMean, bool scaled,
                                    unsigned nBBS0, unsigned nBBS1, BlockGrid grid) {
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
    // LSAD and LSSD: r = the window's sum over the template's (tSum), the
    // window's elements beyond the image skipped as the zeros they stand
    // for. The zero-mean measures: both rounded means.
    outType tMean = 0, wMean = 0, r = 1;
    if (scaled) {
        const dim_t n0 = min(tDim0, sDim0 - gx), n1 = min(tDim1, sDim1 - gy);
        r = ql_match_scale(
            scaleSum<inType, outType>(s + gx * sImg.strides[0] + gy * sImg.strides[1],
                                      sImg.strides[0], sImg.strides[1], n0, n1),
            *tSum);
    } else if (needMean) {
        for (dim_t j = 0; j < tDim1; ++j)
            for (dim_t i = 0; i < tDim0; ++i)
                tMean += element<outType>(t, i * tImg.strides[0] + j * tImg.strides[1]);
        tMean /= area;
        for (dim_t j = 0; j < tDim1; ++j)
            for (dim_t i = 0; i < tDim0; ++i)
                if (gx + i < sDim0 && gy + j < sDim1)
                    wMean += element<outType>(
                        s, (gx + i) * sImg.strides[0] + (gy + j) * sImg.strides[1]);
        wMean /= area;
    }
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
    const auto map = [&](const outType *tSum) {
        QL_CUDA_RUN((matchTemplateKernel<inType, outType>), geometry, out, sImg, tImg, tSum, mType,
                    needMean, scaled, static_cast<unsigned>(nBBS0), static_cast<unsigned>(nBBS1),
                    geometry.grid);
    };
    if (!scaled || geometry.empty()) return map(nullptr);
    // The scaled measures' template sum, on the device before the map.
    Array<outType> sum = emptyArray<outType>(ql::dim4(1, 1, 1, 1));
    const Param<outType> tSum = sum;
    QL_CUDA_RUN((templateSumKernel<inType, outType>), exactGrid(dim3(1), dim3(1)), tSum.pointer,
                tImg);
    map(tSum.pointer);
}

QL_MATCH_TEMPLATE_INSTANCES(matchTemplate)

}  // namespace kernel
}  // namespace cuda
