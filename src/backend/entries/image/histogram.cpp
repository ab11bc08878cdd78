// The histogram and histogram equalisation, written once for both backends.
#include <image/histogram.hpp>
#include <image/histogram_types.hpp>
#include <tables/instances.hpp>

#include <array/index.hpp>
#include <array/scan.hpp>
#include <core/err_common.hpp>
#include <tables/type_table.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace QL_BACKEND {

namespace {

// x rounded to single precision as IEEE conversion does, beyond the float
// range to an infinity (a plain conversion of such a value is undefined).
float toSingle(const double x) {
    const double overflow = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    if (x >= overflow) return INFINITY;
    if (x <= -overflow) return -INFINITY;
    if (x > FLT_MAX) return FLT_MAX;
    if (x < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(x);
}

}  // namespace

template <typename T>
Array<unsigned> histogram(const Array<T> &in, const unsigned nbins, const double minval,
                          const double maxval, const bool isLinear) {
    // clang-format off
    QL_ARG_ASSERT_SAY(1, (nbins<=kernel::MAX_BINS),
                      std::to_string(nbins) + " bins were asked; a histogram has at most " +
                          std::to_string(kernel::MAX_BINS) + " bins");
    // No bins: the counters would be empty and every value has to land in one.
    QL_ARG_ASSERT(1, (nbins>0));
    // clang-format on
    const ql::dim4 &idims = in.dims();
    Array<unsigned> out = constantArray<unsigned>(ql::dim4(nbins, 1, idims[2], idims[3]), 0u);
    const InParam<T> inParam = in;
    const OutParam<unsigned> outParam = out;
    const float lo = toSingle(minval), hi = toSingle(maxval);
    if (isLinear)
        kernel::histogram<T, true>(outParam, inParam, static_cast<int>(nbins), lo, hi);
    else
        kernel::histogram<T, false>(outParam, inParam, static_cast<int>(nbins), lo, hi);
    return out;
}

QL_INSTANCES(histogram, QL_HISTOGRAM_TYPES)

template <typename T>
Array<T> histEqual(const Array<T> &in, const Array<unsigned> &hist) {
    const Array<float> fHist = castTo<float, unsigned>(hist);
    const ql::dim4 hDims = fHist.dims();
    const dim_t n = hDims.elements();
    const Array<float> cdf = scan<ql_add_t, float, float>(fHist, 0);
    // No counts have nothing to spread.
    if (n == 0) return in;
    // The ends of the cumulative counts from one read of them (as many
    // values as bins): one wait for the device instead of one for each of
    // two reductions.
    std::vector<float> sums(static_cast<size_t>(n));
    copyData(sums.data(), cdf);
    const float cdfMin = *std::min_element(sums.begin(), sums.end());
    const float cdfMax = *std::max_element(sums.begin(), sums.end());
    if (!(cdfMax > cdfMin)) return in;
    const float factor = static_cast<float>(n - 1) / (cdfMax - cdfMin);
    const Array<float> shifted =
        binaryOp<float, float, ql_sub_t>(cdf, constantArray<float>(hDims, cdfMin), hDims);
    const Array<float> normCdf =
        binaryOp<float, float, ql_mul_t>(shifted, constantArray<float>(hDims, factor), hDims);
    Array<T> flat = in;
    flat.eval();
    flat = flat.isLinear() ? flat : copyArray<T>(flat);
    flat.setDataDims(ql::dim4(in.elements(), 1, 1, 1));
    // The table converted to T before the gather: the same values as
    // converting every gathered one, without a single-precision copy of the
    // image.
    Array<T> result = lookup<T, T>(castTo<T, float>(normCdf), flat, 0);
    result.eval();
    result.setDataDims(in.dims());
    return result;
}

QL_INSTANCES(histEqual, QL_HIST_EQUAL_TYPES)

}  // namespace QL_BACKEND
