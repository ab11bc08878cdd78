// Template matching, written once for both backends.
#include <image/match_template.hpp>
#include <tables/instances.hpp>

#include <tables/type_table.hpp>

#include <cmath>
#include <vector>

namespace QL_BACKEND {

namespace {

// Whether the finite values v sum to exactly 0: their running sum is kept
// exact as a list of non-overlapping parts (each addition splits off its
// rounding error, a two-sum), and is 0 when no part is left. A value that
// is not finite, or a sum that overflows, is not 0.
bool sumIsZero(const std::vector<double> &v) {
    std::vector<double> parts;
    for (const double x : v) {
        if (!std::isfinite(x)) return false;
        double q = x;
        size_t kept = 0;
        for (size_t j = 0; j < parts.size(); j++) {
            const double p = parts[j];
            const double s = q + p;
            if (!std::isfinite(s)) return false;
            const double back = s - q;
            const double error = (q - (s - back)) + (p - back);
            if (error != 0) parts[kept++] = error;
            q = s;
        }
        parts.resize(kept);
        if (q != 0) parts.push_back(q);
    }
    return parts.empty();
}

// Whether the template's mean is exactly 0: decided from its elements
// themselves (each exact as a double), not from the rounded sum the
// kernels divide, where {1e8, 1, -1e8, -1} would have a mean of -0.25.
template <typename inType>
bool meanIsZero(const Array<inType> &tImg) {
    std::vector<inType> values(static_cast<size_t>(tImg.elements()));
    copyData(values.data(), tImg);
    return sumIsZero(std::vector<double>(values.begin(), values.end()));
}

}  // namespace

template <typename inType, typename outType>
Array<outType> match_template(const Array<inType> &sImg, const Array<inType> &tImg,
                              const ql_match_type mType) {
    Array<outType> out = emptyArray<outType>(sImg.dims());
    const InParam<inType> s = sImg;
    const InParam<inType> t = tImg;
    const OutParam<outType> o = out;
    const bool needMean = mType == QL_ZSAD || mType == QL_LSAD || mType == QL_ZSSD ||
                          mType == QL_LSSD || mType == QL_ZNCC;
    // A template whose mean is 0 (an all-zero one among them) cannot be
    // scaled to the window's mean: it is compared unscaled.
    const bool scaled = (mType == QL_LSAD || mType == QL_LSSD) && !meanIsZero(tImg);
    kernel::matchTemplate<inType, outType>(o, s, t, static_cast<int>(mType), needMean, scaled);
    return out;
}

QL_MATCH_TEMPLATE_INSTANCES(match_template)

}  // namespace QL_BACKEND
