// The eighteen FFT entry points. Each export builds its requested lengths
// and forwards to one of four templates (per rank and direction), which
// check the input, choose the element-type instance and make one typed
// call of the backend's compositions (signal/fft.hpp).
#include <ql/signal.h>

#include "handle.hpp"

#include <signal/fft.hpp>
#include <signal/fft_plan.hpp>

#include <ql/dim4.hpp>

namespace {

// Runs forward and inverse Fourier transforms of rank 1 to 3 on real and complex arrays. An export
// turns its optional lengths into a pad array and a count npad, fixes rank and direction as
// template arguments and calls a template, which checks the input and switches on its element
// type. npad is either 0, when no lengths are requested, or the full rank. The scale factor passes
// through untouched, and nothing in this layer adds a 1/n of its own, for the inverse transforms
// either.
template <int rank, bool direction>
ql_err fft(ql_array *out, const ql_array in, const double factor, const dim_t npad,
           const dim_t *const pad) {
    return answer(out, [&]() -> ql_array {
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 dims = info.dims();
        // The input needs at least as many dimensions as the rank: a column of 16 elements can go
        // through ql_fft but not ql_fft2. Further dimensions are let through.
        QL_DIM_ASSERT(1, (dims.ndims() >= rank));
        // The result is complex in the precision of the input, so f32 and c32 both give c32.
        // fft_scaled names the input type first and the result type second.
        switch (info.getType()) {
            case f32:
                return makeHandle(detail::fft_scaled<float, detail::cfloat, rank, direction>(
                    asArray<float>(in), factor, npad, pad));
            case c32:
                return makeHandle(
                    detail::fft_scaled<detail::cfloat, detail::cfloat, rank, direction>(
                        asArray<detail::cfloat>(in), factor, npad, pad));
            case f64:
                return makeHandle(detail::fft_scaled<double, detail::cdouble, rank, direction>(
                    asArray<double>(in), factor, npad, pad));
            case c64:
                return makeHandle(
                    detail::fft_scaled<detail::cdouble, detail::cdouble, rank, direction>(
                        asArray<detail::cdouble>(in), factor, npad, pad));
            default:
                QL_TYPE_ERROR_ACCEPTING(1, info.getType(), "f32, c32, f64, c64");
        }
    });
}

// Overwrites the caller's array, so it runs in frame with no output handle and takes no lengths:
// the extents cannot change.
template <int rank, bool direction>
ql_err fft_inplace(ql_array in, const double factor) {
    return frame([&] {
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 dims = info.dims();
        QL_DIM_ASSERT(1, (dims.ndims() >= rank));
        // Complex types only, since a real array has no room for the imaginary parts of its
        // transform.
        switch (info.getType()) {
            case c32:
                detail::fft_inplace_scaled<detail::cfloat, rank, direction>(
                    asArray<detail::cfloat>(in), factor);
                break;
            case c64:
                detail::fft_inplace_scaled<detail::cdouble, rank, direction>(
                    asArray<detail::cdouble>(in), factor);
                break;
            default:
                QL_TYPE_ERROR_ACCEPTING(1, info.getType(), "c32, c64");
        }
    });
}

// Real to complex has no direction parameter, as it is always the forward transform. Complex input
// is refused here, while the fft template takes it.
template <int rank>
ql_err fft_r2c(ql_array *out, const ql_array in, const double factor, const dim_t npad,
               const dim_t *const pad) {
    return answer(out, [&]() -> ql_array {
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 dims = info.dims();
        QL_DIM_ASSERT(1, (dims.ndims() >= rank));
        switch (info.getType()) {
            case f32:
                // The template arguments are in the opposite order to fft_scaled: the complex
                // result type comes first, then the real input type.
                return makeHandle(detail::fft_r2c_scaled<detail::cfloat, float, rank>(
                    asArray<float>(in), factor, npad, pad));
            case f64:
                return makeHandle(detail::fft_r2c_scaled<detail::cdouble, double, rank>(
                    asArray<double>(in), factor, npad, pad));
            default:
                QL_TYPE_ERROR_ACCEPTING(1, info.getType(), "f32, f64");
        }
    });
}

// The inverse of fft_r2c. It takes is_odd in place of lengths because a half spectrum does not
// determine the length of its signal: 8 and 9 real samples both give 5 complex values, as 8/2+1
// and 9/2+1 are equal in integer division.
template <int rank>
ql_err fft_c2r(ql_array *out, const ql_array in, const double factor, const bool is_odd) {
    return answer(out, [&]() -> ql_array {
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 idims = info.dims();
        QL_DIM_ASSERT(1, (idims.ndims() >= rank));
        // Worked out once from the extents of the spectrum, ahead of the switch, so both
        // precisions give the same output shape.
        const ql::dim4 odims = fftplan::realSignalDims(idims, is_odd);
        switch (info.getType()) {
            case c32:
                // The real result type comes first here, then the complex input type.
                return makeHandle(detail::fft_c2r_scaled<float, detail::cfloat, rank>(
                    asArray<detail::cfloat>(in), factor, odims));
            case c64:
                return makeHandle(detail::fft_c2r_scaled<double, detail::cdouble, rank>(
                    asArray<detail::cdouble>(in), factor, odims));
            default:
                QL_TYPE_ERROR_ACCEPTING(1, info.getType(), "c32, c64");
        }
    });
}

}  // namespace

// A length of zero or less means no request: d0 = 16 gives npad 1, d0 = 0 gives npad 0. The array
// pad lives in this function, so its pointer is valid only until the call returns.
ql_err ql_fft(ql_array *out, const ql_array in, const double factor, const dim_t d0) {
    const dim_t pad[1] = {d0};
    return fft<1, true>(out, in, factor, d0 > 0 ? 1 : 0, pad);
}

// Lengths count only as a complete set. With d0 = 64 and d1 = 0, npad is 0 and the 64 is not
// counted as a request either.
ql_err ql_fft2(ql_array *out, const ql_array in, const double factor, const dim_t d0,
               const dim_t d1) {
    const dim_t pad[2] = {d0, d1};
    return fft<2, true>(out, in, factor, d0 > 0 && d1 > 0 ? 2 : 0, pad);
}

// All three lengths must be positive for npad to be 3; a single zero turns the whole request off.
ql_err ql_fft3(ql_array *out, const ql_array in, const double factor, const dim_t d0,
               const dim_t d1, const dim_t d2) {
    const dim_t pad[3] = {d0, d1, d2};
    return fft<3, true>(out, in, factor, d0 > 0 && d1 > 0 && d2 > 0 ? 3 : 0, pad);
}

// Differs from ql_fft only in the direction argument, false for the inverse. A caller who wants a
// round trip to restore the input chooses factor accordingly.
ql_err ql_ifft(ql_array *out, const ql_array in, const double factor, const dim_t d0) {
    const dim_t pad[1] = {d0};
    return fft<1, false>(out, in, factor, d0 > 0 ? 1 : 0, pad);
}

ql_err ql_ifft2(ql_array *out, const ql_array in, const double factor, const dim_t d0,
                const dim_t d1) {
    const dim_t pad[2] = {d0, d1};
    return fft<2, false>(out, in, factor, d0 > 0 && d1 > 0 ? 2 : 0, pad);
}

ql_err ql_ifft3(ql_array *out, const ql_array in, const double factor, const dim_t d0,
                const dim_t d1, const dim_t d2) {
    const dim_t pad[3] = {d0, d1, d2};
    return fft<3, false>(out, in, factor, d0 > 0 && d1 > 0 && d2 > 0 ? 3 : 0, pad);
}

// The six in-place exports differ only in rank and direction, and the array they are given is both
// input and result.
ql_err ql_fft_inplace(ql_array in, const double factor) { return fft_inplace<1, true>(in, factor); }
ql_err ql_fft2_inplace(ql_array in, const double factor) {
    return fft_inplace<2, true>(in, factor);
}
ql_err ql_fft3_inplace(ql_array in, const double factor) {
    return fft_inplace<3, true>(in, factor);
}
ql_err ql_ifft_inplace(ql_array in, const double factor) {
    return fft_inplace<1, false>(in, factor);
}
ql_err ql_ifft2_inplace(ql_array in, const double factor) {
    return fft_inplace<2, false>(in, factor);
}
ql_err ql_ifft3_inplace(ql_array in, const double factor) {
    return fft_inplace<3, false>(in, factor);
}

// Lengths follow the rule of ql_fft and describe the real input signal, not the shorter complex
// result.
ql_err ql_fft_r2c(ql_array *out, const ql_array in, const double factor, const dim_t d0) {
    const dim_t pad[1] = {d0};
    return fft_r2c<1>(out, in, factor, d0 > 0 ? 1 : 0, pad);
}

ql_err ql_fft2_r2c(ql_array *out, const ql_array in, const double factor, const dim_t d0,
                   const dim_t d1) {
    const dim_t pad[2] = {d0, d1};
    return fft_r2c<2>(out, in, factor, d0 > 0 && d1 > 0 ? 2 : 0, pad);
}

// As in ql_fft3, the lengths are used all together or not at all.
ql_err ql_fft3_r2c(ql_array *out, const ql_array in, const double factor, const dim_t d0,
                   const dim_t d1, const dim_t d2) {
    const dim_t pad[3] = {d0, d1, d2};
    return fft_r2c<3>(out, in, factor, d0 > 0 && d1 > 0 && d2 > 0 ? 3 : 0, pad);
}

// The caller must remember whether the original signal had odd length and pass it as is_odd; the
// wrong value gives a result that is one sample off in length.
ql_err ql_fft_c2r(ql_array *out, const ql_array in, const double factor, const bool is_odd) {
    return fft_c2r<1>(out, in, factor, is_odd);
}

ql_err ql_fft2_c2r(ql_array *out, const ql_array in, const double factor, const bool is_odd) {
    return fft_c2r<2>(out, in, factor, is_odd);
}

ql_err ql_fft3_c2r(ql_array *out, const ql_array in, const double factor, const bool is_odd) {
    return fft_c2r<3>(out, in, factor, is_odd);
}
