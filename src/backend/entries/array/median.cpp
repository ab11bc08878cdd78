// The median along a dimension and of a whole array, written once for both
// backends.
#include <array/statistics.hpp>

#include <contract.hpp>
#include <array/median_select.hpp>
#include <array/statistics_parts.hpp>
#include <array/statistics_types.hpp>

#include <utility>

namespace QL_BACKEND {
namespace stats {

namespace {

// The elements at positions k and (withNext) k + 1 of every line along dim
// in the sort's ascending order, as arrays of in's extents with 1 along dim.
template <typename T>
std::pair<Array<T>, Array<T>> selected(const Array<T> &in, int dim, dim_t k, bool withNext) {
    in.eval();
    const ql::dim4 odims = reducedDims(in.dims(), dim);
    Array<T> first = emptyArray<T>(odims);
    Array<T> next = withNext ? emptyArray<T>(odims) : first;
    Array<T> scratch = emptyArray<T>(ql::dim4(in.elements(), 1, 1, 1));
    kernel::selectInLines<T>(first, next, scratch, in, dim, k, withNext);
    return {first, next};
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
        const Array<double> sum = apply<ql_add_t>(castTo<double, T>(a), castTo<double, T>(b), dims);
        return castTo<float, double>(apply<ql_mul_t>(sum, valueArray<double>(dims, 0.5), dims));
    }
}

double midpoint(double a, double b) { return a * 0.5 + b * 0.5; }

}  // namespace

template <typename T>
Array<MedianResult<T>> median(const Array<T> &in, int dim) {
    using R = MedianResult<T>;
    const ql::dim4 odims = reducedDims(in.dims(), dim);
    if (odims.elements() == 0) return emptyArray<R>(odims);
    const dim_t n = in.dims()[dim];
    requireElements(n, 1);
    if (n == 1) return castTo<R, T>(in);
    const dim_t mid = (n + 1) / 2;
    const bool odd = n % 2 == 1;
    const auto middle = selected(in, dim, mid - 1, !odd);
    if (odd) return castTo<R, T>(middle.first);
    return midpoint(middle.first, middle.second);
}

template <typename T>
double medianAll(const Array<T> &in) {
    const dim_t n = in.elements();
    requireElements(n, 2);
    const Array<T> column = asColumn(in);
    const dim_t mid = (n + 1) / 2;
    const bool odd = n % 2 == 1;
    const auto middle = selected(column, 0, mid - 1, !odd);
    T values[2] = {};
    copyData<T>(values, middle.first);
    if (!odd) copyData<T>(values + 1, middle.second);
    const double a = static_cast<double>(values[0]);
    if (odd) return a;
    const double b = static_cast<double>(values[1]);
    if constexpr (std::is_same<T, double>::value)
        return midpoint(a, b);
    else
        return static_cast<float>((a + b) * 0.5);
}

#define QL_INSTANTIATE_MEDIAN(D)                                                   \
    template Array<MedianResult<TypeOf<D>>> median(const Array<TypeOf<D>> &, int); \
    template double medianAll(const Array<TypeOf<D>> &);
QL_MEDIAN_TYPES(QL_INSTANTIATE_MEDIAN)
#undef QL_INSTANTIATE_MEDIAN

}  // namespace stats
}  // namespace QL_BACKEND
