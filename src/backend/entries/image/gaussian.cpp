// Gaussian filters and the difference of Gaussians, written once for both
// backends.
#include <image/gaussian.hpp>
#include <tables/instances.hpp>

#include <contract.hpp>
#include <core/err_common.hpp>
#include <signal/convolve.hpp>
#include <signal/convolve_plan.hpp>
#include <tables/optypes.hpp>

#include <ql/dim4.hpp>

#include <cmath>
#include <type_traits>
#include <vector>

namespace QL_BACKEND {
namespace {

// The squared, spread-scaled distance of index k from the centre of n
// positions, in single precision; 0 for a single position.
float term(const int k, const int n, const double sigma) {
    if (n <= 1) return 0.f;
    const float centre = static_cast<float>((n - 1) * 0.5);
    const float spread = static_cast<float>(sigma > 0 ? sigma : 0.25 * n);
    const float d = (static_cast<float>(k) - centre) / spread;
    return d * d;
}

// The square filter of extent 2 radius + 1 with the default spreads, in
// accT.
template <typename accT>
Array<accT> squareFilter(const int radius) {
    const dim_t side = 2 * dim_t(radius) + 1;
    // side * side above the limit, without forming the product.
    if (side > convplan::kMaxTaps2 / side) QL_SUPPORT_ERROR(kernel::convolveBackendName());
    const Array<float> filter = gaussianKernel(int(side), int(side), 0.0, 0.0);
    if constexpr (std::is_same_v<accT, float>) {
        return filter;
    } else {
        return castTo<accT, float>(filter);
    }
}

}  // namespace

Array<float> gaussianKernel(const int rows, const int cols, const double sigmaR,
                            const double sigmaC) {
    const ql::dim4 dims(dim_t(rows), dim_t(cols), 1, 1);
    Array<float> filter = emptyArray<float>(dims);
    std::vector<float> g(static_cast<size_t>(dims.elements()));
    std::vector<float> b(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) b[size_t(i)] = term(i, rows, sigmaR);
    float sum = 0.f;
    for (int j = 0; j < cols; ++j) {
        const float a = term(j, cols, sigmaC);
        for (int i = 0; i < rows; ++i) {
            const float v = std::exp(0.f - 0.5f * (b[size_t(i)] + (a + 0.f)));
            g[size_t(i) + size_t(j) * size_t(rows)] = v;
            sum += v;
        }
    }
    for (float &v : g) v /= sum;
    writeHostDataArray<float>(filter, g.data(), g.size() * sizeof(float));
    return filter;
}

template <typename accT>
Array<accT> dog(const Array<accT> &in, const int radius1, const int radius2) {
    const Array<accT> first = squareFilter<accT>(radius1);
    const Array<accT> second = squareFilter<accT>(radius2);
    const ql::dim4 dims = in.dims();
    const ConvolveBatchKind kind = dims[2] > 1 ? CONVOLVE_BATCH_SIGNAL : CONVOLVE_BATCH_NONE;
    const Array<accT> smooth1 = convolve<accT, accT>(in, first, kind, 2, false);
    const Array<accT> smooth2 = convolve<accT, accT>(in, second, kind, 2, false);
    return binaryOp<accT, accT, ql_sub_t>(smooth1, smooth2, dims);
}

QL_INSTANCE(dog, float)
QL_INSTANCE(dog, double)

}  // namespace QL_BACKEND
