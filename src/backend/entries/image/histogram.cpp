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
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <type_traits>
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
    QL_ARG_ASSERT_SAY(1, (nbins>0), "0 bins were asked; a histogram has at least 1 bin");
    // clang-format on
    const ql::dim4 &idims = in.dims();
    const ql::dim4 odims(nbins, 1, idims[2], idims[3]);
    // An empty image counts nothing: each slice it has gets zero counts. Its
    // extents may be as large as dim_t holds, so no kernel sees them.
    if (idims.elements() == 0) return constantArray<unsigned>(odims, 0u);
    Array<unsigned> out = kernel::histogramWritesEveryBin(nbins, idims[2] * idims[3])
                              ? emptyArray<unsigned>(odims)
                              : constantArray<unsigned>(odims, 0u);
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

namespace {

// Every partial sum of counts totalling at most this is an integer a float
// holds exactly, so the cumulative counts are the same in any order of
// addition: the host's running sum gives the device scan's values.
constexpr std::uint64_t kExactFloatSum = std::uint64_t(1) << 24;

// The cumulative counts of hist (n of them, read into counts) in single
// precision: summed on the host where every partial sum is exact, else by
// the device scan.
std::vector<float> cumulativeCounts(const Array<unsigned> &hist,
                                    const std::vector<unsigned> &counts) {
    std::vector<float> cdf(counts.size());
    const std::uint64_t total = std::accumulate(counts.begin(), counts.end(), std::uint64_t(0));
    if (total <= kExactFloatSum) {
        float run = 0;
        for (size_t i = 0; i < counts.size(); ++i) cdf[i] = run += static_cast<float>(counts[i]);
        return cdf;
    }
    copyData(cdf.data(), scan<ql_add_t, float, float>(castTo<float, unsigned>(hist), 0));
    return cdf;
}

// The table of equalised values as T: converted on the host where every
// value lies in T's range (truncation toward zero, as the device's
// conversion of such a value), else by the device's conversion, whose
// rule for values beyond the range is its own.
template <typename T>
Array<T> equalisedTable(const std::vector<float> &values) {
    const ql::dim4 dims(static_cast<dim_t>(values.size()), 1, 1, 1);
    if constexpr (std::is_integral_v<T>) {
        const double end = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
        const double lowest = static_cast<double>(std::numeric_limits<T>::lowest());
        const bool inRange = std::all_of(values.begin(), values.end(), [&](const float v) {
            return double(v) >= lowest && double(v) < end;
        });
        if (!inRange) return castTo<T, float>(arrayFromHostData<float>(dims, values.data()));
    }
    std::vector<T> table(values.size());
    std::transform(values.begin(), values.end(), table.begin(),
                   [](const float v) { return static_cast<T>(v); });
    return arrayFromHostData<T>(dims, table.data());
}

// The equalised image of a dense u8 image through at most 256 values: the
// table of every byte value, a value past the table folded back from its
// last entry as the lookup folds a position past its table, each entry
// truncated toward zero (every value lies in 0 .. 255).
Array<unsigned char> equalisedBytes(const Array<unsigned char> &flat,
                                    const std::vector<float> &values) {
    const dim_t n = static_cast<dim_t>(values.size());
    std::vector<unsigned char> table(256);
    for (dim_t v = 0; v < 256; ++v) {
        const dim_t at = v < n ? v : n - 1 - v % n;
        table[size_t(v)] = static_cast<unsigned char>(values[size_t(at)]);
    }
    const Array<unsigned char> tableArray =
        arrayFromHostData<unsigned char>(ql::dim4(256, 1, 1, 1), table.data());
    Array<unsigned char> result = emptyArray<unsigned char>(flat.dims());
    const InParam<unsigned char> inParam = flat, tableParam = tableArray;
    const OutParam<unsigned char> outParam = result;
    kernel::equaliseBytes(outParam, inParam, tableParam);
    return result;
}

}  // namespace

template <typename T>
Array<T> histEqual(const Array<T> &in, const Array<unsigned> &hist) {
    const dim_t n = hist.dims().elements();
    // No counts have nothing to spread.
    if (n == 0) return in;
    // One read of the counts: the cumulative counts, their ends and the
    // table follow on the host, with no launch and no wait beyond it.
    std::vector<unsigned> counts(static_cast<size_t>(n));
    copyData(counts.data(), hist);
    const std::vector<float> cdf = cumulativeCounts(hist, counts);
    const float cdfMin = *std::min_element(cdf.begin(), cdf.end());
    const float cdfMax = *std::max_element(cdf.begin(), cdf.end());
    if (!(cdfMax > cdfMin)) return in;
    // (cdf[v] - cdf[0]) (n - 1) / (cdf[n - 1] - cdf[0]) of the single-precision
    // cumulative counts, in double precision and rounded to single precision
    // once. The differences of the counts and their products with n - 1 are
    // exact there (below 2^53: for any histogram of fewer than 2^20 bins
    // counting fewer than 2^32 values), so the top of the histogram gives
    // n - 1 itself. A factor (n - 1) / (cdf[n - 1] - cdf[0]) rounded first
    // can give just below it (7 times 255 / 7 gave 254.99998, truncated to
    // 254), and so can the quotient in single precision at large counts.
    const double span = double(cdfMax) - double(cdfMin), top = double(n - 1);
    std::vector<float> values(cdf.size());
    for (size_t i = 0; i < cdf.size(); ++i)
        values[i] = static_cast<float>((double(cdf[i]) - double(cdfMin)) * top / span);
    Array<T> flat = in;
    flat.eval();
    flat = flat.isLinear() ? flat : copyArray<T>(flat);
    flat.setDataDims(ql::dim4(in.elements(), 1, 1, 1));
    // The table converted to T before the gather: the same values as
    // converting every gathered one, without a single-precision copy of the
    // image.
    const auto gather = [&]() -> Array<T> {
        if constexpr (std::is_same_v<T, unsigned char>) {
            if (n <= 256) return equalisedBytes(flat, values);
        }
        return lookup<T, T>(equalisedTable<T>(values), flat, 0);
    };
    Array<T> result = gather();
    result.eval();
    result.setDataDims(in.dims());
    return result;
}

QL_INSTANCES(histEqual, QL_HIST_EQUAL_TYPES)

}  // namespace QL_BACKEND
