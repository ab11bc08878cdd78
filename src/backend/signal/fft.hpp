// The FFT family of both backends: the three unnormalised transforms, the
// padded and scaled compositions of them that the entry points call, and
// the library seam beneath them, `fft::plan` and `fft::execute`, which each
// backend defines over its plan library (cuFFT, clFFT) with its per-device
// plan cache.
#pragma once

#include <contract.hpp>
#include <signal/fft_plan.hpp>
#include <tables/instances.hpp>

#include <ql/dim4.hpp>

#include <cstdint>
#include <memory>
#include <mutex>

namespace QL_BACKEND {

// Replaces the data of in by its transform over dims 0 to rank - 1, batched
// over the others: forward (negative exponent) when direction is true,
// inverse when false, unscaled. T is cfloat or cdouble. No other array
// changes: an array that shares its buffer (a view, a copy, a pending
// expression reading it) is first given a compact buffer of its own.
template <typename T, int rank, bool direction>
void fft_inplace(Array<T> &in);

// The forward transform of a real array as a new array of the half
// spectrum: dims with d0 replaced by d0 / 2 + 1. (Tc, Tr) is (cfloat,
// float) or (cdouble, double).
template <typename Tc, typename Tr, int rank>
Array<Tc> fft_r2c(const Array<Tr> &in);

// The inverse transform of a half spectrum as a new real array of odims,
// unscaled; in is left as it was. (Tr, Tc) is (float, cfloat) or (double,
// cdouble).
template <typename Tr, typename Tc, int rank>
Array<Tr> fft_c2r(const Array<Tc> &in, const ql::dim4 &odims);

// The compositions the entry points call, each one typed call over the
// three transforms above, the converting and padding copy and the scaling.
// A factor that is not 1 (NaN included) scales the result. npad lengths of
// pad (npad 0: none) give the padded extents, as fftplan::paddedDims says.

// The out-of-place complex transform: in converted to Tc, zero-extended to
// the padded extents and scaled in one copy, then transformed. (Ti, Tc) is
// (float, cfloat), (cfloat, cfloat), (double, cdouble) or (cdouble, cdouble).
template <typename Ti, typename Tc, int rank, bool direction>
Array<Tc> fft_scaled(const Array<Ti> &in, double factor, dim_t npad, const dim_t *pad);

// The in-place transform of in, then scaled.
template <typename T, int rank, bool direction>
void fft_inplace_scaled(Array<T> &in, double factor);

// The forward transform of a real array as a new half spectrum: a padded
// input is zero-extended and scaled in one copy before the transform, an
// unpadded one is transformed and its spectrum scaled.
template <typename Tc, typename Tr, int rank>
Array<Tc> fft_r2c_scaled(const Array<Tr> &in, double factor, dim_t npad, const dim_t *pad);

// The inverse transform of a half spectrum as a new real array of odims,
// then scaled.
template <typename Tr, typename Tc, int rank>
Array<Tr> fft_c2r_scaled(const Array<Tc> &in, double factor, const ql::dim4 &odims);

namespace fft {

// What a plan is made for: the kind, the precision, the rank, the lengths
// of the transform (the real signal's for the real kinds) and the element
// strides of input and output.
struct Transform {
    fftplan::Kind kind;
    bool isDouble;
    int rank;
    ql::dim4 lengths;
    fftplan::Geometry in;
    fftplan::Geometry out;
};

// A plan from the active device's cache. It keeps the cache entry alive
// (a replacement by another thread destroys the plan only once this object
// has gone) and holds the entry's use lock, so no other thread runs the
// same plan until this transform has been issued.
struct Plan {
    std::uint64_t handle = 0;
    std::shared_ptr<const void> keep;
    std::unique_lock<std::mutex> hold;  // released before keep
};

// The plan for t on the active device (made, or found in the device's
// cache). Throws ArgumentError 202 for a length the library cannot
// transform, QlError 998 when the library fails.
Plan plan(const Transform &t);

// Runs plan on the data of in into out (the same array for an in-place
// transform), forward or inverse, in the order of the active device's
// stream or queue; does not wait. Both arrays are evaluated, dense and at
// offset 0. Throws QlError 998 when the library fails.
template <typename Ti, typename To>
void execute(const Plan &plan, const Array<Ti> &in, Array<To> &out, bool forward);

// The (input, output) type codes of execute, X(Ti, To): complex to complex,
// real to complex and complex to real, in both precisions; each backend
// instantiates its execute with QL_FFT_EXECUTE_INSTANCES.
#define QL_FFT_EXECUTE_PAIRS(X) \
    X(c32, c32) X(c64, c64) X(f32, c32) X(f64, c64) X(c32, f32) X(c64, f64)
#define QL_FFT_EXECUTE_INSTANCE_(TI, TO) QL_INSTANCE(execute, TypeOf<TI>, TypeOf<TO>)
#define QL_FFT_EXECUTE_INSTANCES QL_FFT_EXECUTE_PAIRS(QL_FFT_EXECUTE_INSTANCE_)

}  // namespace fft

}  // namespace QL_BACKEND
