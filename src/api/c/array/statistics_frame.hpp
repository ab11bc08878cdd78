// What the statistics entry points share: the checks of weights, the frame
// of whole-array results and the writing of their values. The arithmetic is
// the backend's (statistics.hpp of src/backend).
#pragma once

#include "elementwise.hpp"

#include <array/statistics.hpp>

#include <ql/defines.h>

namespace stats {

using detail::stats::HostValue;
using detail::stats::Result;
using detail::stats::Weight;

// The checks of a weights array for an input of dims, argument argIndex:
// f32 or f64 (202), and exactly the input's extents (203).
void checkWeights(const common::ArrayInfo &input, const ql_array weights, int argIndex);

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
