// The pieces the statistics of both backends are composed of (statistics.hpp):
// host values of whole-array results, the checks of empty lines and weight
// sums, and the element-wise pieces (sums, means, squared deviations).
// Included by the statistics entries only.
#pragma once

#include <array/statistics.hpp>

#include <contract.hpp>
#include <core/err_common.hpp>
#include <array/reduce.hpp>
#include <array/variance_pass.hpp>

#include <plans/unit_stride.hpp>

#include <cmath>
#include <limits>

namespace QL_BACKEND {
namespace stats {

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
inline void requireElements(dim_t count, int argIndex) { QL_DIM_ASSERT(argIndex, count > 0); }

// A sum of weights that is 0 is refused (argument argIndex) rather than
// divided by; why says which sum, in the caller's terms.
inline void refuseZeroWeightSum(bool anyZero, int argIndex, const char *why = "") {
    const bool weightSumIsNotZero = !anyZero;
    QL_ARG_ASSERT_SAY(argIndex, weightSumIsNotZero, std::string(why));
}

// Binary node over one type, output dims odims (operands broadcast).
template <ql_op_t op, typename T>
Array<T> apply(const Array<T> &lhs, const Array<T> &rhs, const ql::dim4 &odims) {
    return binaryOp<T, T, op>(lhs, rhs, odims);
}

template <typename T>
Array<T> constant(const ql::dim4 &dims, const T &value) {
    return constantArray<T>(dims, value);
}

// The same for a double (a count, 0) in a floating or complex T (imaginary
// part 0).
template <typename T>
Array<T> valueArray(const ql::dim4 &dims, double value) {
    return constant<T>(dims, fromHost<T>(HostValue{value, 0}));
}

template <typename Ti, typename To>
Array<To> sumAlong(const Array<Ti> &in, int dim) {
    return reduce<ql_add_t, Ti, To>(in, dim, false, 0);
}

template <typename Ti, typename To>
To sumAll(const Array<Ti> &in) {
    return reduce_all<ql_add_t, Ti, To>(in, false, 0);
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
HostValue meanOfAll(const Array<Ti> &in) {
    const HostValue sum = toHost(sumAll<Ti, W>(in));
    return roundedTo<W>(dividedBy(sum, static_cast<double>(in.elements())));
}

// in's elements as one dense column: in itself, evaluated, when it is
// linear; else a copy.
template <typename T>
Array<T> asColumn(const Array<T> &in) {
    in.eval();
    Array<T> out = in.isLinear() ? in : copyArray<T>(in);
    out.setDataDims(ql::dim4(in.elements(), 1, 1, 1));
    return out;
}

// |d|^2 of each deviation d, in d's real type: d * d for real values, re^2 +
// im^2 for complex ones, so the variance of complex data is real and not
// negative.
template <typename W>
Array<Real<W>> squaredMagnitude(const Array<W> &d) {
    if constexpr (isComplex<W>()) {
        using P = Real<W>;
        const Array<P> re = unaryOp<P, W, ql_real_t>(d);
        const Array<P> im = unaryOp<P, W, ql_imag_t>(d);
        return apply<ql_add_t>(apply<ql_mul_t>(re, re, d.dims()), apply<ql_mul_t>(im, im, d.dims()),
                               d.dims());
    } else {
        return apply<ql_mul_t>(d, d, d.dims());
    }
}

// What the rounding of a line's mean adds to its sum of squared deviations:
// |s|^2 / n for the deviations' own sum s over the line's n elements (for a
// weighted line, s the sum of w d and n that of the weights), formed as
// s (s / n), part by part for complex values, so that it is finite wherever
// the squares are.
template <typename W>
Array<Real<W>> meanRoundingExcess(const Array<W> &s, const Array<Real<W>> &n) {
    using P = Real<W>;
    const ql::dim4 &dims = s.dims();
    const auto part = [&](const Array<P> &v) {
        return apply<ql_mul_t>(v, apply<ql_div_t>(v, n, dims), dims);
    };
    if constexpr (isComplex<W>()) {
        return apply<ql_add_t>(part(unaryOp<P, W, ql_real_t>(s)), part(unaryOp<P, W, ql_imag_t>(s)),
                               dims);
    } else {
        return part(s);
    }
}

// The sums of squares of each line less the excess of its mean's rounding;
// a line whose squares are infinite or NaN keeps them (the excess, then
// perhaps infinite too, counts as 0).
template <typename P>
Array<P> lessRoundingExcess(const Array<P> &squares, const Array<P> &excess) {
    const ql::dim4 &dims = squares.dims();
    const Array<P> bounded =
        apply<ql_min_t>(excess, constant<P>(dims, std::numeric_limits<P>::max()), dims);
    const Array<P> finite = castTo<P, char>(binaryOp<char, P, ql_lt_t>(
        squares, constant<P>(dims, std::numeric_limits<P>::infinity()), dims));
    return apply<ql_sub_t>(squares, apply<ql_mul_t>(bounded, finite, dims), dims);
}

// The sum of squared deviations of in from its mean along dim, in the real
// working type, composed of a mean, the deviations about it (evaluated into
// a temporary, which both sums below read) and their sums. The mean is
// rounded to W at the scale of the data, so each line's squares are less
// the excess that rounding adds (meanRoundingExcess, lessRoundingExcess).
template <typename Ti>
Array<Real<Work<Ti>>> squaredDeviationsComposed(const Array<Ti> &in, int dim) {
    using W = Work<Ti>;
    using P = Real<W>;
    const ql::dim4 &idims = in.dims();
    const ql::dim4 odims = reducedDims(idims, dim);
    const Array<W> x = castTo<W, Ti>(in);
    const Array<W> d = apply<ql_sub_t>(x, meanAlong<Ti, W>(in, dim), idims);
    d.eval();
    const Array<P> squares = sumAlong<P, P>(squaredMagnitude(d), dim);
    const Array<P> excess = meanRoundingExcess(
        sumAlong<W, W>(d, dim), valueArray<P>(odims, static_cast<double>(idims[dim])));
    return lessRoundingExcess(squares, excess);
}

// One value per line of in along dim, in the real working type, written by
// pass(out, src): src is in read with unit stride, out dense with 1 along
// dim.
template <typename Ti, typename Pass>
Array<Real<Work<Ti>>> alongInOnePass(const Array<Ti> &in, int dim, Pass &&pass) {
    Array<Real<Work<Ti>>> out = emptyArray<Real<Work<Ti>>>(reducedDims(in.dims(), dim));
    const Array<Ti> src = unitStrideInput(in);
    pass(out, src);
    return out;
}

// The same in one pass over in by the backend's launcher
// (variance_pass.hpp); in has at least one position along dim and at least
// one line.
template <typename Ti>
Array<Real<Work<Ti>>> squaredDeviationsInOnePass(const Array<Ti> &in, int dim) {
    using W = Work<Ti>;
    return alongInOnePass(in, dim, [dim](Array<Real<W>> &out, const Array<Ti> &src) {
        kernel::squaredDeviationSums<Ti, W, Real<W>>(out, src, dim);
    });
}

// Each of sums divided by count (the variances of sums of squared
// deviations).
template <typename P>
Array<P> dividedBy(const Array<P> &sums, double count) {
    return apply<ql_div_t>(sums, valueArray<P>(sums.dims(), count), sums.dims());
}

// A real array as W: for a complex W with imaginary part 0.
template <typename W>
Array<W> asWork(const Array<Real<W>> &v) {
    if constexpr (isComplex<W>()) {
        using P = Real<W>;
        return binaryOp<W, P, ql_cplx2_t>(v, valueArray<P>(v.dims(), 0.0), v.dims());
    } else {
        return v;
    }
}

}  // namespace stats
}  // namespace QL_BACKEND
