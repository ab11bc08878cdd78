// What the statistics entry points share: the working types, the host
// values of whole-array results, the checks of dimensions, weights and empty
// inputs, and the element-wise pieces (sums, means, squared deviations) they
// are composed of.
#pragma once

#include "elementwise.hpp"

#include <reduce_ops.hpp>

#include <ql/defines.h>
#include <ql/dim4.hpp>

#include <cmath>
#include <type_traits>

namespace stats {

using detail::Array;

template <typename T>
constexpr bool isNarrowInteger() {
    return std::is_same<T, char>::value || std::is_same<T, unsigned char>::value ||
           std::is_same<T, short>::value || std::is_same<T, unsigned short>::value ||
           std::is_same<T, int>::value || std::is_same<T, unsigned>::value;
}

// The element type of a statistic of Ti: f32 for b8, the 8- to 32-bit
// integers and f32; f64 for f64, s64 and u64; the complex types keep theirs.
template <typename Ti>
using Result = std::conditional_t<isComplex<Ti>() || std::is_same<Ti, float>::value, Ti,
                                  std::conditional_t<isNarrowInteger<Ti>(), float, double>>;

// The type the statistic of Ti is computed in: the result type, except that
// the narrow integers sum in double, where f32 would lose integers beyond
// 2^24; the result is rounded to f32 at the end.
template <typename Ti>
using Work = std::conditional_t<isNarrowInteger<Ti>(), double, Result<Ti>>;

// The real type of T's parts (T itself for a real type).
template <typename T>
using Real = std::conditional_t<isComplex<T>(), PartType<T>, T>;

// A whole-array value on the host, as its two parts.
struct HostValue {
    double re = 0, im = 0;
};

template <typename T>
HostValue toHost(const T &v) {
    if constexpr (isComplex<T>()) {
        using CT = common::ComplexTraits<T>;
        return {static_cast<double>(CT::re(v)), static_cast<double>(CT::im(v))};
    } else {
        return {static_cast<double>(v), 0};
    }
}

// v in T, each part rounded to T's precision.
template <typename T>
T fromHost(const HostValue &v) {
    if constexpr (isComplex<T>()) {
        using CT = common::ComplexTraits<T>;
        using P = typename CT::Part;
        return CT::make(static_cast<P>(v.re), static_cast<P>(v.im));
    } else {
        return static_cast<T>(v.re);
    }
}

// v rounded to the precision of T.
template <typename T>
HostValue roundedTo(const HostValue &v) {
    return toHost(fromHost<T>(v));
}

// Both parts divided by d in double.
inline HostValue dividedBy(const HostValue &v, double d) { return {v.re / d, v.im / d}; }

// The working dims of a statistic along dim: the input's, with 1 along dim.
inline ql::dim4 reducedDims(const ql::dim4 &dims, int dim) {
    ql::dim4 out = dims;
    out[dim] = 1;
    return out;
}

// An input with elements along every line of the result; an empty result is
// the caller's to return before asking.
void requireElements(dim_t count, int argIndex);

// The checks of a weights array for an input of dims, argument argIndex:
// f32 or f64 (202), and exactly the input's extents (203).
void checkWeights(const common::ArrayInfo &input, const ql_array weights, int argIndex);

// A sum of weights that is 0 is refused (202 for argument argIndex) rather
// than divided by.
void refuseZeroWeightSum(bool anyZero, int argIndex);

// Binary node over one type, output dims odims (operands broadcast).
template <ql_op_t op, typename T>
Array<T> apply(const Array<T> &lhs, const Array<T> &rhs, const ql::dim4 &odims) {
    return detail::binaryOp<T, T, op>(lhs, rhs, odims);
}

template <typename T>
Array<T> constant(const ql::dim4 &dims, const T &value) {
    return detail::constantArray<T>(dims, value);
}

// The same for a double (a count, 0), converted as ql_constant converts it.
template <typename T>
Array<T> valueArray(const ql::dim4 &dims, double value) {
    return constant<T>(dims, fromDouble<T>(value));
}

template <typename Ti, typename To>
Array<To> sumAlong(const Array<Ti> &in, int dim) {
    return detail::reduce<ql_add_t, Ti, To>(in, dim, false, 0);
}

template <typename Ti, typename To>
To sumAll(const Array<Ti> &in) {
    return detail::reduce_all<ql_add_t, Ti, To>(in, false, 0);
}

// The mean of in along dim in W: its sum (accumulated in W) over a constant
// of the count; the division is a pending node.
template <typename Ti, typename W>
Array<W> meanAlong(const Array<Ti> &in, int dim) {
    const ql::dim4 odims = reducedDims(in.dims(), dim);
    const Array<W> sum = sumAlong<Ti, W>(in, dim);
    return apply<ql_div_t>(sum, valueArray<W>(odims, static_cast<double>(in.dims()[dim])), odims);
}

// The mean of all elements of in (accumulated in W), rounded to W.
template <typename Ti, typename W>
HostValue meanAll(const Array<Ti> &in) {
    const HostValue sum = toHost(sumAll<Ti, W>(in));
    return roundedTo<W>(dividedBy(sum, static_cast<double>(in.elements())));
}

// |d|^2 of each deviation d, in d's real type: d * d for real values, re^2 +
// im^2 for complex ones, so the variance of complex data is real and not
// negative.
template <typename W>
Array<Real<W>> squaredMagnitude(const Array<W> &d) {
    if constexpr (isComplex<W>()) {
        using P = Real<W>;
        const Array<P> re = detail::unaryOp<P, W, ql_real_t>(d);
        const Array<P> im = detail::unaryOp<P, W, ql_imag_t>(d);
        return apply<ql_add_t>(apply<ql_mul_t>(re, re, d.dims()), apply<ql_mul_t>(im, im, d.dims()),
                               d.dims());
    } else {
        return apply<ql_mul_t>(d, d, d.dims());
    }
}

// A real array as W: for a complex W with imaginary part 0.
template <typename W>
Array<W> asWork(const Array<Real<W>> &v) {
    if constexpr (isComplex<W>()) {
        using P = Real<W>;
        return detail::binaryOp<W, P, ql_cplx2_t>(v, valueArray<P>(v.dims(), 0.0), v.dims());
    } else {
        return v;
    }
}

// Writes a whole-array result of type R: real always, imag for a complex R
// only (it may be null otherwise).
template <typename R>
void writeValue(double *real, double *imag, const HostValue &v) {
    if constexpr (isComplex<R>()) {
        QL_ARG_ASSERT(1, imag != nullptr);
        *imag = v.im;
    }
    *real = v.re;
}

// The frame of a whole-array statistic: real must not be null; compute
// writes the result through real and imag once it is known.
template <typename F>
ql_err answerValue(double *real, F &&compute) {
    return frame([&] {
        QL_ARG_ASSERT(0, real != nullptr);
        compute();
    });
}

}  // namespace stats
