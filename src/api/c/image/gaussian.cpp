// Gaussian filters (ql_gaussian_kernel) and the difference of two Gaussian
// smoothings of an image (ql_dog).
#include <ql/image.h>

#include "array/cast_array.hpp"
#include "handle.hpp"

#include <tables/optypes.hpp>
#include <signal/convolve.hpp>
#include <signal/convolve_plan.hpp>

#include <ql/dim4.hpp>

#include <cmath>
#include <vector>

namespace {

// The squared, spread-scaled distance of index k from the centre of n
// positions, in single precision; 0 for a single position. A spread that is
// not above 0 (NaN included) selects 0.25 n.
float term(const int k, const int n, const double sigma) {
    if (n <= 1) return 0.f;
    const float centre = static_cast<float>((n - 1) * 0.5);
    const float spread = static_cast<float>(sigma > 0 ? sigma : 0.25 * n);
    const float d = (static_cast<float>(k) - centre) / spread;
    return d * d;
}

// The square filter of extent 2 radius + 1 with the default spreads. Radii
// whose filters the spatial convolution does not take are refused before
// any filter is built.
void squareFilter(HandleGuard &filter, const int radius) {
    const dim_t side = 2 * dim_t(radius) + 1;
    // side * side above the limit, without forming the product.
    if (side > convplan::kMaxTaps2 / side) QL_SUPPORT_ERROR(detail::kernel::convolveBackendName());
    QL_CHECK(ql_gaussian_kernel(filter.out(), int(side), int(side), 0.0, 0.0));
}

template <typename accT>
ql_array dog(const ql_array in, const int radius1, const int radius2) {
    HandleGuard first, second;
    squareFilter(first, radius1);
    squareFilter(second, radius2);
    const detail::Array<accT> input = castArray<accT>(in);
    const ql::dim4 dims = input.dims();
    const ConvolveBatchKind kind = dims[2] > 1 ? CONVOLVE_BATCH_SIGNAL : CONVOLVE_BATCH_NONE;
    const detail::Array<accT> smooth1 =
        detail::convolve<accT, accT>(input, castArray<accT>(first.get()), kind, 2, false);
    const detail::Array<accT> smooth2 =
        detail::convolve<accT, accT>(input, castArray<accT>(second.get()), kind, 2, false);
    return makeHandle<accT>(detail::binaryOp<accT, accT, ql_sub_t>(smooth1, smooth2, dims));
}

}  // namespace

ql_err ql_gaussian_kernel(ql_array *out, const int rows, const int cols, const double sigma_r,
                          const double sigma_c) {
    return answer(out, [&] {
        // clang-format off
        QL_ARG_ASSERT(1, (rows>0));
        QL_ARG_ASSERT(2, (cols>0));
        // clang-format on
        const ql::dim4 dims(dim_t(rows), dim_t(cols), 1, 1);
        // The device array first: a size the device cannot hold fails here,
        // before any host work.
        detail::Array<float> filter = detail::emptyArray<float>(dims);
        std::vector<float> g(static_cast<size_t>(dims.elements()));
        std::vector<float> b(static_cast<size_t>(rows));
        for (int i = 0; i < rows; ++i) b[size_t(i)] = term(i, rows, sigma_r);
        float sum = 0.f;
        for (int j = 0; j < cols; ++j) {
            const float a = term(j, cols, sigma_c);
            for (int i = 0; i < rows; ++i) {
                const float v = std::exp(0.f - 0.5f * (b[size_t(i)] + (a + 0.f)));
                g[size_t(i) + size_t(j) * size_t(rows)] = v;
                sum += v;
            }
        }
        for (float &v : g) v /= sum;
        detail::writeHostDataArray<float>(filter, g.data(), g.size() * sizeof(float));
        return makeHandle<float>(filter);
    });
}

ql_err ql_dog(ql_array *out, const ql_array in, const int radius1, const int radius2) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 inDims = info.dims();
        // clang-format off
        QL_ARG_ASSERT(1, (inDims.ndims()>=2));
        QL_ARG_ASSERT(1, (inDims.ndims()<=3));
        QL_ARG_ASSERT(2, (radius1>=0));
        QL_ARG_ASSERT(3, (radius2>=0));
        // clang-format on
        switch (info.getType()) {
            case b8:
            case u8:
            case s16:
            case u16:
            case s32:
            case u32:
            case f32:
                return dog<float>(in, radius1, radius2);
            case f64:
                return dog<double>(in, radius1, radius2);
            default:
                QL_TYPE_ERROR(1, info.getType());
        }
    });
}
