// The means, variances and standard deviations, plain and weighted, along a
// dimension and over the whole array, written once for both backends.
#include <array/statistics.hpp>

#include <array/statistics_means.hpp>
#include <array/statistics_rescue.hpp>
#include <array/select.hpp>
#include <array/statistics_parts.hpp>
#include <reduce_pending.hpp>
#include <stats_deviations.hpp>
#include <tables/type_table.hpp>

#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>
#include <vector>

namespace QL_BACKEND {
namespace stats {

namespace {

// Whether any element of sums is 0 (waits for the sums).
template <typename P>
bool anyZero(const Array<P> &sums) {
    const unsigned nonZero = reduce_all<ql_notzero_t, P, unsigned>(sums, false, 0);
    return static_cast<dim_t>(nonZero) != sums.elements();
}

// The elements of a, read to the host.
template <typename T>
std::vector<T> hostValues(const Array<T> &a) {
    std::vector<T> values(static_cast<size_t>(a.elements()));
    copyData(values.data(), a);
    return values;
}

// Refuses (argument argIndex) weights of which a line along dim sums to 0,
// naming the first such line by its position in the result.
template <typename P>
void refuseZeroWeightLines(const Array<P> &sums, int dim, int argIndex) {
    if (!anyZero(sums)) return;
    const std::vector<P> host = hostValues(sums);
    const ql::dim4 &d = sums.dims();
    dim_t at = 0;
    while (at < sums.elements() && host[static_cast<size_t>(at)] != P(0)) ++at;
    const dim_t pos[4] = {at % d[0], at / d[0] % d[1], at / (d[0] * d[1]) % d[2],
                          at / (d[0] * d[1] * d[2])};
    char text[256];
    std::snprintf(text, sizeof text,
                  "the weights of the line at (%lld, %lld, %lld, %lld) along dimension %d sum "
                  "to 0; a weighted statistic divides by each line's sum",
                  static_cast<long long>(pos[0]), static_cast<long long>(pos[1]),
                  static_cast<long long>(pos[2]), static_cast<long long>(pos[3]), dim);
    refuseZeroWeightSum(true, argIndex, text);
}

// Whether the variances of Ti can overflow on the way: those of the
// floating and complex types, which are computed in their own type (the
// integers' in double cannot).
template <typename Ti>
constexpr bool mayOverflow() {
    return std::is_floating_point<Ti>::value || isComplex<Ti>();
}

// The input and weights of a weighted statistic in the working type, and the
// sums of the weights along dim (refused when any is 0).
template <typename Ti>
struct WeightedAlong {
    using W = Work<Ti>;
    using P = Real<W>;
    Array<W> x;
    Array<P> w;
    Array<P> weightSums;

    // With refuse, lines whose weights sum to 0 are refused here (argument
    // weightsArg); else the caller refuses them (lookAtWeightedLines).
    WeightedAlong(const Array<Ti> &in, const Array<P> &weights, int dim, int weightsArg,
                  bool refuse = true)
        : x(castTo<W, Ti>(in)), w(weights), weightSums(sumAlong<P, P>(w, dim)) {
        if (refuse) refuseZeroWeightLines(weightSums, dim, weightsArg);
    }

    // sum(values * w) / sum(w) along dim, pending.
    template <typename T>
    Array<T> weightedMean(const Array<T> &values, const Array<T> &weightsAsT, int dim) const {
        const ql::dim4 odims = weightSums.dims();
        const Array<T> num = sumAlong<T, T>(apply<ql_mul_t>(values, weightsAsT, x.dims()), dim);
        return apply<ql_div_t>(num, castTo<T, P>(weightSums), odims);
    }

    Array<W> mean(int dim) const { return weightedMean(x, castTo<W, P>(w), dim); }
};

// The weighted variances along dim of data, over the sums of the weights.
template <typename Ti>
Array<Weight<Ti>> weightedVariancesAlong(const WeightedAlong<Ti> &data, int dim) {
    using W = Work<Ti>;
    using P = Real<W>;
    const ql::dim4 &dims = data.x.dims();
    const ql::dim4 odims = data.weightSums.dims();
    const Array<W> d = apply<ql_sub_t>(data.x, data.mean(dim), dims);
    d.eval();
    // The weighted mean is rounded at the scale of the data: the squares
    // are less what that adds, |sum(w d)|^2 / sum(w), as for a plain
    // variance, so that data far above their spread keep their last places.
    const Array<P> squares =
        sumAlong<P, P>(apply<ql_mul_t>(squaredMagnitude(d), data.w, dims), dim);
    const Array<P> excess = meanRoundingExcess(
        sumAlong<W, W>(apply<ql_mul_t>(d, castTo<W, P>(data.w), dims), dim), data.weightSums);
    return apply<ql_div_t>(stats::lessRoundingExcess(squares, excess), data.weightSums, odims);
}

// Whether every element of v is finite (waits for v): v - v is 0 for a
// finite element and NaN for an infinite or NaN one; a complex element is
// finite when both its parts are.
template <typename T>
bool allFinite(const Array<T> &v) {
    if constexpr (isComplex<T>()) {
        using P = Real<T>;
        return allFinite(unaryOp<P, T, ql_real_t>(v)) && allFinite(unaryOp<P, T, ql_imag_t>(v));
    } else {
        const Array<T> zeroWhereFinite = apply<ql_sub_t>(v, v, v.dims());
        return reduce_all<ql_notzero_t, T, unsigned>(zeroWhereFinite, false, 0) == 0u;
    }
}

// 0 where v is finite, else NaN (for a complex v, where either part is not).
template <typename T>
Array<Real<T>> zeroWhereFinite(const Array<T> &v) {
    using P = Real<T>;
    if constexpr (isComplex<T>()) {
        const Array<P> re = unaryOp<P, T, ql_real_t>(v), im = unaryOp<P, T, ql_imag_t>(v);
        return apply<ql_add_t>(apply<ql_sub_t>(re, re, v.dims()), apply<ql_sub_t>(im, im, v.dims()),
                               v.dims());
    } else {
        return apply<ql_sub_t>(v, v, v.dims());
    }
}

// The lines of a weighted statistic along dim, in one look on the host (a
// weighted statistic reads its weights' sums for the refusal anyway):
// refuses (argument weightsArg) weights of which a line sums to 0, as
// refuseZeroWeightLines, and says whether any line's statistic (values,
// evaluated) or weights' sum (sums) is infinite or NaN, for the rescue.
template <typename T, typename P>
bool lookAtWeightedLines(const Array<T> &values, const Array<P> &sums, int dim, int weightsArg) {
    const ql::dim4 &dims = sums.dims();
    const Array<P> finite = apply<ql_add_t>(zeroWhereFinite(values), zeroWhereFinite(sums), dims);
    // 2 or more where the weights' sum is 0, else 1 where a value is not
    // finite, else 0.
    const Array<P> zero =
        castTo<P, char>(binaryOp<char, P, ql_eq_t>(sums, constant<P>(dims, 0), dims));
    const Array<P> notFinite =
        castTo<P, char>(binaryOp<char, P, ql_neq_t>(finite, constant<P>(dims, 0), dims));
    const Array<P> look = apply<ql_add_t>(apply<ql_add_t>(zero, zero, dims), notFinite, dims);
    const P worst = reduce_all<ql_max_t, P, P>(look, false, 0);
    if (worst >= P(2)) refuseZeroWeightLines(sums, dim, weightsArg);
    return worst >= P(1);
}

// The rescue of statistics whose sums or squares overflow on the way. Data
// whose squares, weights or sums on the way to a mean overflow give an
// infinite or NaN statistic where the exact one may be finite (the
// standard deviation always is), or NaN where it is infinite. Such lines
// are taken again in double from each real part of the data (for a
// variance less the line's midpoint, half its largest plus half its
// smallest value, of a weighted line that of its most heavily weighted
// elements; a mean far below the data's range would lose its places to
// it), scaled by a power of two of the line's own, 2^-shift, that brings
// the line's largest part to at most 2^t (t a quarter of double's largest
// exponent), with the weights scaled by one that brings their largest to
// 2^wTop: at those scales no sum or square overflows, no weight that a
// single type's range holds beside the largest is lost, a part constant
// near the top of the range has a variance of exactly 0, and scaling back
// by a power of two is exact up to the overflow of the result itself. A
// line with an infinite or NaN element keeps its NaN: the midpoint and the
// scale are decided line by line, so such a line leaves the others to the
// rescue. The variance of complex data is that of the real parts plus that
// of the imaginary parts, each part at its own scale, so that a small part
// beside a huge one keeps its digits.

// Beyond this an exponent of a line says the line has no finite, non-zero
// largest magnitude.
constexpr int kNoExponent = std::numeric_limits<int>::min();

// The frexp exponent of each line's largest magnitude along dim, an
// infinity counting as the largest finite value, or kNoExponent where it is
// 0 or NaN: a line of values near the top with an infinity is then scaled
// as its finite values need, so that they add up finite and the infinity
// decides the line, rather than overflowing both ways to NaN.
template <typename P>
std::vector<int> lineExponents(const Array<P> &part, int dim) {
    const Array<P> magnitude = unaryOp<P, P, ql_abs_t>(part);
    const Array<P> bounded = apply<ql_min_t>(
        magnitude, constant<P>(part.dims(), std::numeric_limits<P>::max()), part.dims());
    const std::vector<P> top = hostValues(reduce<ql_max_t, P, P>(bounded, dim, false, 0));
    std::vector<int> exponents(top.size(), kNoExponent);
    for (size_t i = 0; i < top.size(); i++)
        if (std::isfinite(top[i]) && top[i] != 0)
            std::frexp(static_cast<double>(top[i]), &exponents[i]);
    return exponents;
}

// Half the largest plus half the smallest value, or 0 where that is not
// finite.
double midpoint(double top, double bottom) {
    const double m = top / 2 + bottom / 2;
    return std::isfinite(m) ? m : 0;
}

// The centre of each line of part along dim: half its largest plus half
// its smallest value (0 where that is not finite); with weights w, the same
// of the elements that carry the line's largest weight, where no element
// of the line lies beyond the range from it. The midpoint of the whole line
// would lie far from the weighted mean of a line whose heavy elements sit
// at one end of its range, and the deviations about it would then lose the
// variance to the rounding of the mean.
std::vector<double> lineCentres(const Array<double> &part, const Array<double> *w, int dim) {
    using L = std::numeric_limits<double>;
    const std::vector<double> top =
        hostValues(reduce<ql_max_t, double, double>(part, dim, false, 0));
    const std::vector<double> bottom =
        hostValues(reduce<ql_min_t, double, double>(part, dim, false, 0));
    std::vector<double> centre(top.size());
    for (size_t i = 0; i < top.size(); i++) centre[i] = midpoint(top[i], bottom[i]);
    if (!w) return centre;
    const ql::dim4 &dims = part.dims();
    const Array<double> heaviestWeight = reduce<ql_max_t, double, double>(*w, dim, false, 0);
    const Array<char> heaviest = binaryOp<char, double, ql_eq_t>(*w, heaviestWeight, dims);
    Array<double> high = emptyArray<double>(dims), low = emptyArray<double>(dims);
    select_scalar<double, false>(high, heaviest, part, -L::infinity());
    select_scalar<double, false>(low, heaviest, part, L::infinity());
    const std::vector<double> hi =
        hostValues(reduce<ql_max_t, double, double>(high, dim, false, 0));
    const std::vector<double> lo = hostValues(reduce<ql_min_t, double, double>(low, dim, false, 0));
    for (size_t i = 0; i < top.size(); i++) {
        const double m = midpoint(hi[i], lo[i]);
        if (std::isfinite(top[i] - m) && std::isfinite(m - bottom[i])) centre[i] = m;
    }
    return centre;
}

// One value per line of part along dim, broadcast along it.
template <typename P>
Array<P> perLine(const Array<P> &part, int dim, const std::vector<P> &values) {
    return arrayFromHostData<P>(reducedDims(part.dims(), dim), values.data());
}

// part with each line along dim multiplied by 2^-shifts[line].
template <typename P>
Array<P> scaledLines(const Array<P> &part, int dim, const std::vector<int> &shifts) {
    std::vector<P> factors(shifts.size());
    for (size_t i = 0; i < shifts.size(); i++)
        factors[i] = static_cast<P>(std::ldexp(1.0, -shifts[i]));
    return apply<ql_mul_t>(part, perLine(part, dim, factors), part.dims());
}

// num / den * 2^shift, without the quotient of a mean far below the scaled
// data underflowing on the way: such a quotient is taken as (num 2^shift) /
// den.
double scaledQuotient(double num, double den, int shift) {
    const double q = num / den;
    return std::fabs(q) < std::numeric_limits<double>::min() ? std::ldexp(num, shift) / den
                                                             : std::ldexp(q, shift);
}

// The statistics of one real part, line by line along dim, less the line's
// midpoint: the mean, at the data's scale, and with variance the variance
// (over count, or with weights about the weighted mean over the weights'
// sum) at the scale 2^-shift of each line.
struct RescaledPart {
    std::vector<double> mean, variance, midpoint;
    std::vector<int> shift;
};

template <typename P>
RescaledPart rescaledPart(const Array<P> &part, int dim, double count, const Array<P> *weights,
                          bool variance) {
    using L = std::numeric_limits<double>;
    constexpr int t = L::max_exponent / 4;
    // The weights' largest at 2^wTop: times squares up to 2^(2t), 2^64 of
    // them still sum below the largest double.
    constexpr int wTop = L::max_exponent - 2 * t - 64;
    // Weights scaled up or down, but never by a factor beyond the type.
    constexpr int wLimit = L::max_exponent - 2;
    RescaledPart r;
    const Array<double> x = castTo<double, P>(part);
    const size_t lines = static_cast<size_t>(reducedDims(x.dims(), dim).elements());
    if (!variance) {
        r.midpoint.assign(lines, 0);
    } else if (weights) {
        const Array<double> w = castTo<double, P>(*weights);
        r.midpoint = lineCentres(x, &w, dim);
    } else {
        r.midpoint = lineCentres(x, nullptr, dim);
    }
    const Array<double> centred = apply<ql_sub_t>(x, perLine(x, dim, r.midpoint), x.dims());
    for (int e : lineExponents(centred, dim))
        r.shift.push_back(e != kNoExponent && e > t ? e - t : 0);
    const Array<double> xs = scaledLines(centred, dim, r.shift);
    if (weights) {
        const Array<double> w = castTo<double, P>(*weights);
        std::vector<int> wShift;
        for (int e : lineExponents(w, dim))
            wShift.push_back(e == kNoExponent ? 0 : std::max(-wLimit, std::min(wLimit, e - wTop)));
        const WeightedAlong<double> data(xs, scaledLines(w, dim, wShift), dim, 2);
        const std::vector<double> num =
            hostValues(sumAlong<double, double>(apply<ql_mul_t>(data.x, data.w, x.dims()), dim));
        const std::vector<double> den = hostValues(data.weightSums);
        for (size_t i = 0; i < num.size(); i++)
            r.mean.push_back(scaledQuotient(num[i], den[i], r.shift[i]));
        if (variance) r.variance = hostValues(weightedVariancesAlong(data, dim));
    } else {
        r.mean = hostValues(meanAlong<double, double>(xs, dim));
        for (size_t i = 0; i < r.mean.size(); i++) r.mean[i] = std::ldexp(r.mean[i], r.shift[i]);
        if (variance) r.variance = hostValues(dividedDeviationsAlong(xs, dim, count));
    }
    return r;
}

// The rescued statistics of x (in W) along dim, one per line, in double:
// each real part through rescaledPart, brought back to the data's scale.
template <typename W>
class Rescued {
    using P = Real<W>;
    RescaledPart re_, im_;

    static double meanOf(const RescaledPart &part, size_t line) {
        return part.midpoint[line] + part.mean[line];
    }

  public:
    Rescued(const Array<W> &x, int dim, double count, const Array<P> *weights, bool variance) {
        if constexpr (isComplex<W>()) {
            re_ = rescaledPart(unaryOp<P, W, ql_real_t>(x), dim, count, weights, variance);
            im_ = rescaledPart(unaryOp<P, W, ql_imag_t>(x), dim, count, weights, variance);
        } else {
            re_ = rescaledPart(x, dim, count, weights, variance);
        }
    }

    HostValue mean(size_t line) const {
        if constexpr (isComplex<W>()) return {meanOf(re_, line), meanOf(im_, line)};
        return {meanOf(re_, line), 0};
    }

    // The variance, or with root its square root (real data only).
    double variance(size_t line, bool root) const {
        if constexpr (isComplex<W>()) {
            return std::ldexp(re_.variance[line], 2 * re_.shift[line]) +
                   std::ldexp(im_.variance[line], 2 * im_.shift[line]);
        }
        const double v = re_.variance[line];
        return root ? std::ldexp(std::sqrt(v), re_.shift[line])
                    : std::ldexp(v, 2 * re_.shift[line]);
    }
};

// result (variances, or with root their square roots, along dim of x) with
// each infinite or NaN element, and with weights each line whose weights'
// sum (in weightSums) is not finite, taken from the rescue.
template <bool root, typename W>
Array<Real<W>> withRescuedVariances(const Array<Real<W>> &result, const Array<W> &x, int dim,
                                    double count, const Array<Real<W>> *weights = nullptr,
                                    const Array<Real<W>> *weightSums = nullptr) {
    using P = Real<W>;
    std::vector<P> values = hostValues(result);
    const std::vector<P> sums = weightSums ? hostValues(*weightSums) : std::vector<P>();
    const Rescued<W> again(x, dim, count, weights, true);
    for (size_t i = 0; i < values.size(); i++)
        if (!std::isfinite(values[i]) || (weightSums && !std::isfinite(sums[i])))
            values[i] = static_cast<P>(again.variance(i, root));
    return arrayFromHostData<P>(result.dims(), values.data());
}

// means (along dim of x, evaluated) with each infinite or NaN element, and
// with weights each line whose weights' sum (in weightSums) is not finite,
// taken from the rescue.
template <typename W>
Array<W> withRescuedMeans(const Array<W> &means, const Array<W> &x, int dim,
                          const Array<Real<W>> *weights = nullptr,
                          const Array<Real<W>> *weightSums = nullptr) {
    std::vector<W> values = hostValues(means);
    const std::vector<Real<W>> sums = weightSums ? hostValues(*weightSums) : std::vector<Real<W>>();
    const Rescued<W> again(x, dim, 0, weights, false);
    for (size_t i = 0; i < values.size(); i++) {
        const HostValue m = toHost(values[i]);
        if (!std::isfinite(m.re) || !std::isfinite(m.im) || (weightSums && !std::isfinite(sums[i])))
            values[i] = fromHost<W>(again.mean(i));
    }
    return arrayFromHostData<W>(means.dims(), values.data());
}

// The variance along dim, divided by N (isbiased) or N - 1; with root its
// square root (real types only). Lines whose variance comes out infinite
// or NaN are taken again by the rescue, which ends in their exact value or,
// for a variance beyond the type, infinity: on the device where it can
// (rescuesMeansOnDevice, kernel::rescuedVariances), so that no variance is
// read on the host, with a pending input evaluated once into a temporary
// that the variances and the rescue both read (the variances' pass would
// evaluate it anyway); else on the host (Rescued), after a look at the
// variances.
template <bool root, typename Ti>
Array<Result<Ti>> varianceDim(const Array<Ti> &in, bool isbiased, int dim) {
    using W = Work<Ti>;
    using P = Real<W>;
    const ql::dim4 odims = reducedDims(in.dims(), dim);
    if (odims.elements() == 0) return emptyArray<Result<Ti>>(odims);
    const dim_t n = in.dims()[dim];
    requireElements(n, 1);
    const double count = static_cast<double>(isbiased ? n : n - 1);
    if constexpr (mayOverflow<Ti>()) {
        if (rescuesMeansOnDevice()) {
            static_assert(std::is_same<Ti, W>::value, "the floating types sum in their own type");
            Array<Ti> src = in;
            src.eval();
            Array<P> variance = dividedDeviationsAlong(src, dim, count);
            variance.eval();
            const OutParam<P> v = variance;
            kernel::rescuedVariances<W>(v, src, dim, count, root);
            return castTo<Result<Ti>, W>(asWork<W>(variance));
        }
    }
    const Array<P> variance = dividedDeviationsAlong(in, dim, count);
    Array<P> result = root ? unaryOp<P, P, ql_sqrt_t>(variance) : variance;
    if constexpr (mayOverflow<Ti>()) {
        variance.eval();
        if (!allFinite(variance))
            result = withRescuedVariances<root>(result, castTo<W, Ti>(in), dim, count);
    }
    return castTo<Result<Ti>, W>(asWork<W>(result));
}

// A sum of squared deviations, on the host, less what the rounding of the
// mean they are taken about adds to it: |s|^2 / n for the deviations' own
// sum s (of w d for weighted ones) and n their count (the weights' sum). A
// sum that is infinite or NaN, or an excess that is, leaves the sum as it is.
double lessRoundingExcess(double squares, const HostValue &s, double n) {
    const double excess = (s.re * s.re + s.im * s.im) / n;
    return std::isfinite(squares) && std::isfinite(excess) ? squares - excess : squares;
}

// The sum of squared deviations of all n elements of in about their mean,
// over count, in the real working type P. The elements
// of an evaluated linear input are one line, whose variance along dimension
// 0 (the backend's one pass) forms the mean and the deviations in a single
// read; a view or a pending expression goes through its mean and then the
// sums of its pending squared deviations and of the deviations themselves
// (a copy first would cost as much). The mean is rounded to W at the
// scale of the data, and the sum behind it may have lost low places: the
// deviations' own sum s gives what that adds to the squares, |s|^2 / n.
template <typename P, typename Ti>
P sumOfSquaresOverCount(const Array<Ti> &in, dim_t n, double count) {
    using W = Work<Ti>;
    P variance;
    if (in.isEvaluated() && in.isLinear()) {
        copyData(&variance, dividedDeviationsAlong(asColumn(in), 0, count));
    } else {
        const Array<W> x = castTo<W, Ti>(in);
        const W mean = fromHost<W>(meanOfAll<Ti, W>(in));
        const Array<W> d = apply<ql_sub_t>(x, constant<W>(in.dims(), mean), in.dims());
        const P sum = sumAll<P, P>(squaredMagnitude(d));
        const HostValue shift = toHost(sumAll<W, W>(d));
        variance = static_cast<P>(
            lessRoundingExcess(static_cast<double>(sum), shift, static_cast<double>(n)) / count);
    }
    return variance;
}

// The whole-array variance over N (isbiased) or N - 1, or with root the
// standard deviation. An infinite or NaN result is taken again by the
// rescue, as along a dimension, with the elements as one line.
template <bool root, typename Ti>
HostValue varianceOfAll(const Array<Ti> &in, bool isbiased) {
    using W = Work<Ti>;
    using P = Real<W>;
    const dim_t n = in.elements();
    requireElements(n, 2);
    const double count = static_cast<double>(isbiased ? n : n - 1);
    P variance = sumOfSquaresOverCount<P>(in, n, count);
    if constexpr (mayOverflow<Ti>()) {
        if (!std::isfinite(variance)) {
            const Rescued<W> again(asColumn(castTo<W, Ti>(in)), 0, count, nullptr, true);
            return roundedTo<Result<Ti>>(HostValue{again.variance(0, root), 0});
        }
    }
    if constexpr (root) variance = std::sqrt(variance);
    return roundedTo<Result<Ti>>(HostValue{static_cast<double>(variance), 0});
}

// The weighted whole-array mean, or with variance the weighted variance
// about it; either divides by the sum of the weights. A result that is
// infinite or NaN, or one whose weights' sum is, is taken again by the
// rescue, the elements and the weights as one line each.
template <typename Ti>
HostValue weightedAll(const Array<Ti> &in, const Array<Weight<Ti>> &w, bool variance) {
    using W = Work<Ti>;
    using P = Real<W>;
    requireElements(in.elements(), 2);
    const ql::dim4 &dims = in.dims();
    const Array<W> x = castTo<W, Ti>(in);
    const double weightSum = static_cast<double>(sumAll<P, P>(w));
    refuseZeroWeightSum(weightSum == 0, 3,
                        "the weights sum to 0; a weighted statistic divides by their sum");
    const Array<W> wx = apply<ql_mul_t>(x, castTo<W, P>(w), dims);
    const HostValue mean = roundedTo<W>(dividedBy(toHost(sumAll<W, W>(wx)), weightSum));
    const auto rescued = [&] {
        const Array<P> weights = asColumn(w);
        return Rescued<W>(asColumn(x), 0, 0, &weights, variance);
    };
    const bool sumFinite = std::isfinite(weightSum);
    if (!variance) {
        if (sumFinite && std::isfinite(mean.re) && std::isfinite(mean.im))
            return roundedTo<Result<Ti>>(mean);
        return roundedTo<Result<Ti>>(rescued().mean(0));
    }
    const Array<W> d = apply<ql_sub_t>(x, constant<W>(dims, fromHost<W>(mean)), dims);
    d.eval();
    const Array<P> wq = apply<ql_mul_t>(squaredMagnitude(d), w, dims);
    const double sum = static_cast<double>(sumAll<P, P>(wq));
    const HostValue shift = toHost(sumAll<W, W>(apply<ql_mul_t>(d, castTo<W, P>(w), dims)));
    double v = lessRoundingExcess(sum, shift, weightSum) / weightSum;
    if (!sumFinite || !std::isfinite(v)) v = rescued().variance(0, false);
    return roundedTo<Result<Ti>>(HostValue{v, 0});
}

}  // namespace

// The mean along dim: the sums over the count. For the floating and
// complex types the device divides the sums and takes again each line whose
// sum overflows (kernel::rescuedMeans), so that no sum is read on the host;
// where the device cannot (rescuesMeansOnDevice), the sums are read and
// such lines go through the rescue on the host. A pending input is
// evaluated at most once, and only where its sum needs it: one whose sums'
// reduction reads the expression itself stays pending, its means' kernel
// reading the expression again only along a line whose sum is not finite
// (kernel::meansPending); any other is
// evaluated into a temporary that the sums and the kernel both read, as the
// sum alone would evaluate it, or that the backend's reduction divides as
// it sums it, taking such lines again in the same launch (meansInTheSum).
// The caller's array stays pending either way. The integers' sums over the
// count stay pending.
template <typename Ti>
Array<Result<Ti>> mean(const Array<Ti> &in, int dim) {
    using W = Work<Ti>;
    const ql::dim4 odims = reducedDims(in.dims(), dim);
    if (odims.elements() == 0) return emptyArray<Result<Ti>>(odims);
    const dim_t n = in.dims()[dim];
    requireElements(n, 1);
    if constexpr (mayOverflow<Ti>()) {
        if (rescuesMeansOnDevice()) {
            static_assert(std::is_same<Ti, W>::value, "the floating types sum in their own type");
            // One output, written by the means' kernel of a pending input
            // whose sums read the expression (kernel::meansPending), by the
            // sums' launch where the backend's reduction divides them
            // (meansInTheSum), or else by the means' pass.
            Array<W> means = emptyArray<W>(odims);
            if (kernel::meansPending<W>(means, in, dim)) return means;
            Array<Ti> src = in;
            src.eval();
            if (!meansInTheSum(means, src, dim)) {
                const OutParam<W> o = means;
                kernel::rescuedMeans<W>(o, sumAlong<Ti, W>(src, dim), src, dim);
            }
            return means;
        }
    }
    const Array<W> sums = sumAlong<Ti, W>(in, dim);
    Array<W> means = dividedBy(sums, static_cast<double>(n));
    if constexpr (mayOverflow<Ti>()) {
        sums.eval();
        if (!allFinite(sums)) {
            means.eval();
            means = withRescuedMeans(means, castTo<W, Ti>(in), dim);
        }
    }
    return castTo<Result<Ti>, W>(means);
}

template <typename Ti>
Array<Result<Ti>> meanWeighted(const Array<Ti> &in, const Array<Weight<Ti>> &weights, int dim) {
    const ql::dim4 odims = reducedDims(in.dims(), dim);
    if (odims.elements() == 0) return emptyArray<Result<Ti>>(odims);
    requireElements(in.dims()[dim], 1);
    using W = Work<Ti>;
    const WeightedAlong<Ti> data(in, weights, dim, 2, false);
    Array<W> means = data.mean(dim);
    // Lines whose mean, or whose weights' sum, is infinite or NaN are taken
    // again by the rescue, which the look that refuses weights summing to 0
    // decides as well.
    means.eval();
    if (lookAtWeightedLines(means, data.weightSums, dim, 2))
        means = withRescuedMeans(means, data.x, dim, &data.w, &data.weightSums);
    return castTo<Result<Ti>, W>(means);
}

template <typename Ti>
Array<Result<Ti>> variance(const Array<Ti> &in, bool isbiased, int dim) {
    return varianceDim<false>(in, isbiased, dim);
}

template <typename Ti>
Array<Result<Ti>> varianceWeighted(const Array<Ti> &in, const Array<Weight<Ti>> &weights, int dim) {
    using W = Work<Ti>;
    using P = Real<W>;
    const ql::dim4 odims = reducedDims(in.dims(), dim);
    if (odims.elements() == 0) return emptyArray<Result<Ti>>(odims);
    requireElements(in.dims()[dim], 1);
    const WeightedAlong<Ti> data(in, weights, dim, 2, false);
    Array<P> variance = weightedVariancesAlong(data, dim);
    // Lines whose variance, or whose weights' sum, comes out infinite or
    // NaN are taken again by the rescue, as for the plain variances, decided
    // by the look that refuses weights summing to 0.
    variance.eval();
    if (lookAtWeightedLines(variance, data.weightSums, dim, 2))
        variance = withRescuedVariances<false>(variance, data.x, dim, 0, &data.w, &data.weightSums);
    return castTo<Result<Ti>, W>(asWork<W>(variance));
}

template <typename Ti>
Array<Result<Ti>> stdev(const Array<Ti> &in, int dim) {
    return varianceDim<true>(in, true, dim);
}

// The mean of all elements; one that is infinite or NaN is taken again by
// the rescue, the elements as one line.
template <typename Ti>
HostValue meanAll(const Array<Ti> &in) {
    using W = Work<Ti>;
    requireElements(in.elements(), 2);
    const HostValue mean = meanOfAll<Ti, W>(in);
    if constexpr (mayOverflow<Ti>()) {
        if (!std::isfinite(mean.re) || !std::isfinite(mean.im))
            return roundedTo<Result<Ti>>(
                Rescued<W>(asColumn(castTo<W, Ti>(in)), 0, 0, nullptr, false).mean(0));
    }
    return roundedTo<Result<Ti>>(mean);
}

template <typename Ti>
HostValue meanAllWeighted(const Array<Ti> &in, const Array<Weight<Ti>> &weights) {
    return weightedAll(in, weights, false);
}

template <typename Ti>
HostValue varianceAll(const Array<Ti> &in, bool isbiased) {
    return varianceOfAll<false>(in, isbiased);
}

template <typename Ti>
HostValue varianceAllWeighted(const Array<Ti> &in, const Array<Weight<Ti>> &weights) {
    return weightedAll(in, weights, true);
}

template <typename Ti>
HostValue stdevAll(const Array<Ti> &in) {
    return varianceOfAll<true>(in, true);
}

// Every statistic for each of the twelve types (the interface offers the
// standard deviations for the real types only).
#define QL_INSTANTIATE_STATISTICS(D, ...)                                                      \
    template Array<Result<TypeOf<D>>> mean(const Array<TypeOf<D>> &, int);                     \
    template Array<Result<TypeOf<D>>> meanWeighted(const Array<TypeOf<D>> &,                   \
                                                   const Array<Weight<TypeOf<D>>> &, int);     \
    template Array<Result<TypeOf<D>>> variance(const Array<TypeOf<D>> &, bool, int);           \
    template Array<Result<TypeOf<D>>> varianceWeighted(const Array<TypeOf<D>> &,               \
                                                       const Array<Weight<TypeOf<D>>> &, int); \
    template Array<Result<TypeOf<D>>> stdev(const Array<TypeOf<D>> &, int);                    \
    template HostValue meanAll(const Array<TypeOf<D>> &);                                      \
    template HostValue meanAllWeighted(const Array<TypeOf<D>> &,                               \
                                       const Array<Weight<TypeOf<D>>> &);                      \
    template HostValue varianceAll(const Array<TypeOf<D>> &, bool);                            \
    template HostValue varianceAllWeighted(const Array<TypeOf<D>> &,                           \
                                           const Array<Weight<TypeOf<D>>> &);                  \
    template HostValue stdevAll(const Array<TypeOf<D>> &);
QL_TYPE_TABLE(QL_INSTANTIATE_STATISTICS)
#undef QL_INSTANTIATE_STATISTICS

}  // namespace stats
}  // namespace QL_BACKEND
