// The histogram of every slice of an image, and histogram equalisation
// composed of a scan, two whole-array reductions, pending element-wise nodes
// and a lookup.
#include <ql/image.h>

#include "handle.hpp"

#include <image/histogram.hpp>
#include <image/histogram_types.hpp>
#include <array/index.hpp>
#include <array/reduce.hpp>
#include <array/scan.hpp>

namespace {

template <typename T>
ql_array histogramOf(const ql_array in, const unsigned nbins, const double minval,
                     const double maxval, const bool isLinear) {
    return makeHandle<unsigned>(
        detail::histogram<T>(asArray<T>(in), nbins, minval, maxval, isLinear));
}

// Every value v of the image becomes (cdf[v] - cdf[0]) (n - 1) / (cdf[n - 1]
// - cdf[0]) in single precision, converted back to T; a constant cumulative
// histogram has nothing to spread, and the image comes back unchanged.
template <typename T>
ql_array hist_equal(const ql_array in, const ql_array hist) {
    const detail::Array<T> &input = asArray<T>(in);
    const detail::Array<float> fHist = detail::castTo<float, unsigned>(asArray<unsigned>(hist));
    const ql::dim4 hDims = fHist.dims();
    const dim_t n = hDims.elements();
    const detail::Array<float> cdf = detail::scan<ql_add_t, float, float>(fHist, 0);
    const float cdfMin = detail::reduce_all<ql_min_t, float, float>(cdf, false, 0);
    const float cdfMax = detail::reduce_all<ql_max_t, float, float>(cdf, false, 0);
    if (!(cdfMax > cdfMin)) return makeHandle<T>(input);
    const float factor = static_cast<float>(n - 1) / (cdfMax - cdfMin);
    const detail::Array<float> shifted = detail::binaryOp<float, float, ql_sub_t>(
        cdf, detail::constantArray<float>(hDims, cdfMin), hDims);
    const detail::Array<float> normCdf = detail::binaryOp<float, float, ql_mul_t>(
        shifted, detail::constantArray<float>(hDims, factor), hDims);
    detail::Array<T> flat = input;
    flat.eval();
    flat = flat.isLinear() ? flat : detail::copyArray<T>(flat);
    flat.setDataDims(ql::dim4(input.elements(), 1, 1, 1));
    const detail::Array<float> gathered = detail::lookup<float, T>(normCdf, flat, 0);
    detail::Array<T> result = detail::castTo<T, float>(gathered);
    result.eval();
    result.setDataDims(input.dims());
    return makeHandle<T>(result);
}

}  // namespace

ql_err ql_histogram(ql_array *out, const ql_array in, const unsigned nbins, const double minval,
                    const double maxval) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        const bool isLinear = info.isLinear();
        return dispatchType<QL_TYPE_LIST(QL_HISTOGRAM_TYPES)>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return histogramOf<T>(in, nbins, minval, maxval, isLinear);
        });
    });
}

ql_err ql_hist_equal(ql_array *out, const ql_array in, const ql_array hist) {
    return answer(out, [&] {
        const common::ArrayInfo &dataInfo = getInfo(in);
        const common::ArrayInfo &histInfo = getInfo(hist);
        const ql::dim4 histDims = histInfo.dims();
        // clang-format off
        QL_ARG_ASSERT(2, (histDims.ndims()==1));
        // clang-format on
        // The counts are read as u32, the type ql_histogram gives.
        if (histInfo.getType() != u32) QL_TYPE_ERROR(2, histInfo.getType());
        switch (dataInfo.getType()) {
            case f32:
                return hist_equal<float>(in, hist);
            case f64:
                return hist_equal<double>(in, hist);
            case s32:
                return hist_equal<int>(in, hist);
            case u32:
                return hist_equal<unsigned>(in, hist);
            case u8:
                return hist_equal<unsigned char>(in, hist);
            case s64:
                return hist_equal<long long>(in, hist);
            case u64:
                return hist_equal<unsigned long long>(in, hist);
            case s16:
                return hist_equal<short>(in, hist);
            case u16:
                return hist_equal<unsigned short>(in, hist);
            default:
                QL_TYPE_ERROR(1, dataInfo.getType());
        }
    });
}
