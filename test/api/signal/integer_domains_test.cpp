// Where the spatial and the frequency domain give integer signals the same
// integer, in both libraries: the frequency domain's round-off against the
// largest result of a call, integer operands within the bounds on that
// largest result, and exact results either side of a point where the
// integer rule moves on to the next integer.
#include "convolve_reference.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace apitest;

// The bound of the frequency domain's round-off: 2^-20 of the largest
// |result| of the call.
constexpr double kRoundOff = 1.0 / 1048576.0;

// A reproducible sequence of integers in [lo, hi].
class Draws {
    std::uint64_t state_;

  public:
    explicit Draws(std::uint64_t seed) : state_(seed) {}
    int next(int lo, int hi) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return lo + int((state_ >> 33) % std::uint64_t(hi - lo + 1));
    }
};

// The full convolution of s (s0 x s1) with f (f0 x f1), in double.
std::vector<double> fullConvolution(const std::vector<double> &s, dim_t s0, dim_t s1,
                                    const std::vector<double> &f, dim_t f0, dim_t f1) {
    const dim_t o0 = s0 + f0 - 1, o1 = s1 + f1 - 1;
    std::vector<double> out(size_t(o0 * o1), 0.0);
    for (dim_t j1 = 0; j1 < f1; j1++)
        for (dim_t j0 = 0; j0 < f0; j0++) {
            const double tap = f[size_t(j0 + j1 * f0)];
            for (dim_t i1 = 0; i1 < s1; i1++)
                for (dim_t i0 = 0; i0 < s0; i0++)
                    out[size_t(i0 + j0 + (i1 + j1) * o0)] += s[size_t(i0 + i1 * s0)] * tap;
        }
    return out;
}

double largestMagnitude(const std::vector<double> &v) {
    double m = 0;
    for (double x : v) m = std::max(m, std::fabs(x));
    return m;
}

template <typename T>
std::vector<double> asDoubles(const std::vector<T> &v) {
    return std::vector<double>(v.begin(), v.end());
}

// Every result of the frequency domain lies within 2^-20 of the largest
// |result| from the exact one, for long one- and two-dimensional transforms
// of byte-sized values by fractional filters.
TEST(IntegerDomains, FrequencyRoundOffIsBoundedByTheLargestResult) {
    struct Case {
        const char *what;
        dim_t s0, s1, f0, f1;
    } cases[] = {
        {"1-D, 131072 samples by 200 taps", 131072, 1, 200, 1},
        {"2-D, 512 x 256 by 31 x 31", 512, 256, 31, 31},
    };
    Draws draws(77);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> s(size_t(c.s0 * c.s1)), f(size_t(c.f0 * c.f1));
        for (float &v : s) v = float(draws.next(0, 255));
        for (float &v : f) v = float(draws.next(1, 1 << 20)) / float(1 << 20);
        const std::vector<double> exact =
            fullConvolution(asDoubles(s), c.s0, c.s1, asDoubles(f), c.f0, c.f1);
        Handle sig = hostArray<float>(s, {c.s0, c.s1});
        Handle filt = hostArray<float>(f, {c.f0, c.f1});
        Handle out;
        const auto entry = c.s1 == 1 ? ql_fft_convolve1 : ql_fft_convolve2;
        ASSERT_EQ(QL_SUCCESS, entry(out.out(), sig, filt, QL_CONV_EXPAND)) << lastError();
        const std::vector<float> got = readBack<float>(out);
        ASSERT_EQ(exact.size(), got.size());
        const double bound = kRoundOff * largestMagnitude(exact);
        double worst = 0;
        for (size_t i = 0; i < got.size(); i++)
            worst = std::max(worst, std::fabs(got[i] - exact[i]));
        EXPECT_LE(worst, bound) << "largest |result| " << largestMagnitude(exact);
    }
}

// The integers of each domain of ql_convolve1 and of ql_fft_convolve1 for an
// s32 signal by an f32 filter.
std::vector<std::vector<int>> domainIntegers(const std::vector<int> &signal,
                                             const std::vector<float> &taps) {
    Handle sig = hostArray<int>(signal, {dim_t(signal.size())});
    Handle filt = hostArray<float>(taps, {dim_t(taps.size())});
    std::vector<std::vector<int>> out;
    const std::function<ql_err(ql_array *)> roads[] = {
        [&](ql_array *o) { return ql_convolve1(o, sig, filt, QL_CONV_EXPAND, QL_CONV_SPATIAL); },
        [&](ql_array *o) { return ql_convolve1(o, sig, filt, QL_CONV_EXPAND, QL_CONV_FREQ); },
        [&](ql_array *o) { return ql_fft_convolve1(o, sig, filt, QL_CONV_EXPAND); },
    };
    for (const auto &road : roads) {
        Handle result;
        EXPECT_EQ(QL_SUCCESS, road(result.out())) << lastError();
        out.push_back(result.get() ? readBack<int>(result) : std::vector<int>());
    }
    return out;
}

const char *const kRoadNames[] = {"spatial", "frequency domain", "ql_fft_convolve1"};

// Integer signals by integer filters: every result is exact in both domains
// while the largest result is at most 2^14, small results beside it
// included; results of 30720 or more are while it is at most 2^18.
TEST(IntegerDomains, IntegerOperandsAgreeWithinTheBoundsOnTheLargestResult) {
    struct Case {
        const char *what;
        int lowFrom, lowTo, highFrom, highTo;
        // Three samples whose sum is the largest result.
        int top[3];
        // The smallest exact result compared.
        double from;
    } cases[] = {
        // Runs of 0 to 2 beside runs near 5461.
        {"largest result 2^14", 0, 2, 5000, 5461, {5461, 5461, 5462}, 0},
        {"largest result 2^18", 10240, 20000, 80000, 87381, {87381, 87381, 87382}, 30720},
    };
    const std::vector<float> taps{1, 1, 1};
    Draws draws(14);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> signal(131072);
        for (size_t i = 0; i < signal.size(); i++)
            signal[i] =
                (i / 64) % 2 ? draws.next(c.highFrom, c.highTo) : draws.next(c.lowFrom, c.lowTo);
        std::copy(std::begin(c.top), std::end(c.top), signal.begin() + 70001);
        const std::vector<double> exact =
            fullConvolution(asDoubles(signal), dim_t(signal.size()), 1, asDoubles(taps), 3, 1);
        ASSERT_EQ(c.top[0] + c.top[1] + c.top[2], largestMagnitude(exact));
        const std::vector<std::vector<int>> got = domainIntegers(signal, taps);
        for (size_t r = 0; r < got.size(); r++) {
            ASSERT_EQ(exact.size(), got[r].size()) << kRoadNames[r];
            size_t wrong = 0, first = 0;
            for (size_t i = 0; i < exact.size(); i++)
                if (exact[i] >= c.from && got[r][i] != exact[i] && wrong++ == 0) first = i;
            EXPECT_EQ(0u, wrong) << kRoadNames[r] << ": first at " << first << ", exact "
                                 << exact[first] << ", got " << got[r][first];
        }
    }
}

// Exact results a little either side of the point where the rule moves on
// to the next integer (v + 1/64 + |v| / 2^17, at most v + 1/4, reaching it):
// farther from it than the round-offs, every domain gives the integer the
// rule gives the exact result.
TEST(IntegerDomains, ExactResultsEitherSideOfARulePoint) {
    struct Case {
        int sample;
        double exact;
        int want;
    } cases[] = {
        // The point for 410 is 409.98125.
        {410, 409.9805, 409},
        {410, 409.982, 410},
        {-410, -409.9805, -409},
        {-410, -409.982, -410},
        // The slack held at 1/4: the point for 40000 is 39999.75.
        {40000, 39999.7, 39999},
        {40000, 39999.8, 40000},
    };
    for (const Case &c : cases) {
        const float tap = float(c.exact / c.sample);
        const double exact = double(c.sample) * double(tap);
        SCOPED_TRACE(std::to_string(exact));
        const double size = std::fabs(exact);
        const double slack = std::min(1.0 / 64 + size / 131072, 0.25);
        // The rule applied to the exact result, and the margin the case
        // keeps from the point: more than both round-offs (the frequency
        // domain's, and the spatial product's 2^-24 of it, twice).
        ASSERT_EQ(c.want, int(std::trunc(exact + (exact < 0 ? -slack : slack))));
        const double next = std::floor(size) + 1;
        const double point = next - std::min(1.0 / 64 + next / 131072, 0.25);
        ASSERT_GT(std::fabs(size - point), kRoundOff * size + size / 8388608);
        const std::vector<std::vector<int>> got = domainIntegers({c.sample, 0, 0}, {tap});
        for (size_t r = 0; r < got.size(); r++)
            EXPECT_EQ((std::vector<int>{c.want, 0, 0}), got[r]) << kRoadNames[r];
    }
}

}  // namespace
