// The median along a dimension and of a whole array: a sort, then the middle
// position (odd counts) or the mean of the two middle positions (even
// counts). NaN elements are ordered as the sort orders them, after every
// number.
#include <ql/statistics.h>

#include "reshape.hpp"
#include "statistics.hpp"

#include <sort.hpp>
#include <statistics_types.hpp>

#include <vector>

using namespace stats;

namespace {

using MedianTypes = QL_TYPE_LIST(QL_MEDIAN_TYPES);

// f64 medians are f64, every other accepted type gives f32.
template <typename T>
using MedianResult = std::conditional_t<std::is_same<T, double>::value, double, float>;

// The view of positions first to last of in along dim (every position of
// the other dimensions).
template <typename T>
Array<T> positionsAlong(const Array<T> &in, int dim, dim_t first, dim_t last) {
    const ql_seq span = {1, 1, 0};
    std::vector<ql_seq> seqs(4, span);
    seqs[dim] = {static_cast<double>(first), static_cast<double>(last), 1};
    return detail::subArray<T>(in, seqs, false);
}

// The mean of two values without overflow: f64 halves each value before
// adding; f32 and the integers (up to 32 bits) are added exactly in double
// and the mean rounded once to f32.
template <typename T>
Array<MedianResult<T>> midpoint(const Array<T> &a, const Array<T> &b) {
    const ql::dim4 &dims = a.dims();
    if constexpr (std::is_same<T, double>::value) {
        const Array<double> half = valueArray<double>(dims, 0.5);
        return apply<ql_add_t>(apply<ql_mul_t>(a, half, dims), apply<ql_mul_t>(b, half, dims),
                               dims);
    } else {
        const Array<double> sum =
            apply<ql_add_t>(detail::castTo<double, T>(a), detail::castTo<double, T>(b), dims);
        return detail::castTo<float, double>(
            apply<ql_mul_t>(sum, valueArray<double>(dims, 0.5), dims));
    }
}

double midpoint(double a, double b) { return a * 0.5 + b * 0.5; }

template <typename T>
Array<MedianResult<T>> medianDim(const Array<T> &in, int dim) {
    using R = MedianResult<T>;
    const ql::dim4 odims = reducedDims(in.dims(), dim);
    if (odims.elements() == 0) return detail::emptyArray<R>(odims);
    const dim_t n = in.dims()[dim];
    requireElements(n, 1);
    if (n == 1) return detail::castTo<R, T>(in);
    const Array<T> sorted = detail::sort<T, true>(in, static_cast<unsigned>(dim));
    const dim_t mid = (n + 1) / 2;
    const Array<T> left = positionsAlong(sorted, dim, mid - 1, mid - 1);
    if (n % 2 == 1) return detail::castTo<R, T>(left);
    return midpoint(left, positionsAlong(sorted, dim, mid, mid));
}

template <typename T>
double medianAll(const Array<T> &in) {
    const dim_t n = in.elements();
    requireElements(n, 2);
    const Array<T> column = reshapeArray<T>(in, ql::dim4(n, 1, 1, 1));
    const Array<T> sorted = detail::sort<T, true>(column, 0);
    const dim_t mid = (n + 1) / 2;
    const bool odd = n % 2 == 1;
    T middle[2] = {};
    detail::copyData<T>(middle, positionsAlong(sorted, 0, mid - 1, odd ? mid - 1 : mid));
    const double a = static_cast<double>(middle[0]);
    if (odd) return a;
    const double b = static_cast<double>(middle[1]);
    if constexpr (std::is_same<T, double>::value)
        return midpoint(a, b);
    else
        return static_cast<float>((a + b) * 0.5);
}

}  // namespace

ql_err ql_median(ql_array *out, const ql_array in, const dim_t dim) {
    return answer(out, [&] {
        // clang-format off
        QL_ARG_ASSERT(2, (dim>=0 && dim<=3));
        // clang-format on
        const common::ArrayInfo &info = getInfo(in);
        return dispatchType<MedianTypes>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle(medianDim(asArray<T>(in), static_cast<int>(dim)));
        });
    });
}

ql_err ql_median_all(double *real, double *imag, const ql_array in) {
    (void)imag;
    return answerValue(real, [&] {
        const common::ArrayInfo &info = getInfo(in);
        *real = dispatchType<MedianTypes>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return medianAll(asArray<T>(in));
        });
    });
}
