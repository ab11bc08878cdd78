// The convolution entry points of the frequency domain: ql_fft_convolve1,
// ql_fft_convolve2, ql_fft_convolve3, also the frequency road of
// ql_convolve1/2/3. Real signals whose batches pair one to one (or not at
// all) take the backend's packed road; complex signals and broadcast
// batches take the generic road, composed of the padded transforms, an
// element-wise product, a view and, for real signals, the real part.
#include <ql/signal.h>

#include "array/cast_array.hpp"
#include "enum_arg.hpp"
#include "handle.hpp"
#include "signal/fftconvolve_entry.hpp"

#include <tables/optypes.hpp>
#include <signal/convolve_plan.hpp>
#include <signal/fft.hpp>
#include <signal/fftconvolve.hpp>
#include <signal/fftconvolve_plan.hpp>

#include <ql/dim4.hpp>

#include <type_traits>
#include <vector>

namespace {

template <typename cT, bool direction>
detail::Array<cT> padAndTransform(const detail::Array<cT> &in, const ql::dim4 &pdims, double factor,
                                  int baseDim) {
    detail::Array<cT> result = detail::padArray<cT, cT>(in, pdims, detail::scalar<cT>(0), factor);
    switch (baseDim) {
        case 1:
            detail::fft_inplace<cT, 1, direction>(result);
            break;
        case 2:
            detail::fft_inplace<cT, 2, direction>(result);
            break;
        default:
            detail::fft_inplace<cT, 3, direction>(result);
            break;
    }
    return result;
}

template <typename T>
constexpr bool isComplexT() {
    return std::is_same<T, detail::cfloat>::value || std::is_same<T, detail::cdouble>::value;
}

// The generic road: both operands as cT, zero-padded to a power of two of
// the full convolution along each convolved dimension, transformed, their
// spectra multiplied (an operand of extent 1 along a batch dimension
// repeated against the other's slices), transformed back with the 1/N
// factor, and the window of the result viewed in place. A real signal's
// result is the real part, converted to T; integer and b8 results are
// stored as the packed road stores them, so that both roads give one rule.
template <typename T, typename cT>
ql_array fftconvolveGeneric(const ql_array signal, const ql_array filter, bool expand,
                            int baseDim) {
    const detail::Array<cT> S = castArray<cT>(signal);
    const detail::Array<cT> F = castArray<cT>(filter);
    const ql::dim4 s = S.dims(), f = F.dims();
    const ql::dim4 P = convplan::genericTransformDims(baseDim, s, f);
    const detail::Array<cT> A =
        padAndTransform<cT, true>(S, convplan::genericPadDims(baseDim, s, P), 1.0, baseDim);
    const detail::Array<cT> B =
        padAndTransform<cT, true>(F, convplan::genericPadDims(baseDim, f, P), 1.0, baseDim);
    const detail::Array<cT> C = detail::binaryOp<cT, cT, ql_mul_t>(A, B, P);
    const double points = double(convplan::transformPoints(baseDim, P));
    const detail::Array<cT> D = padAndTransform<cT, false>(C, P, 1.0 / points, baseDim);
    const ql::dim4 o = convplan::frequencyOutputDims(baseDim, expand, s, f);
    std::vector<ql_seq> window(4);
    for (int i = 0; i < 4; i++) {
        const dim_t start = i < baseDim ? convplan::windowStart(expand, f[i]) : 0;
        window[i] = ql_seq{double(start), double(start + o[i] - 1), 1.0};
    }
    const detail::Array<cT> E = detail::subArray<cT>(D, window);
    if constexpr (isComplexT<T>()) {
        return makeHandle<T>(E);
    } else {
        using R = std::conditional_t<std::is_same<cT, detail::cdouble>::value, double, float>;
        const detail::Array<R> re = detail::unaryOp<R, cT, ql_real_t>(E);
        if constexpr (std::is_same<T, R>::value)
            return makeHandle<T>(re);
        else
            return makeHandle<T>(detail::frequencyIntegers<T>(re));
    }
}

template <int baseDim>
ql_err fft_convolve(ql_array *out, const ql_array signal, const ql_array filter,
                    const bool expand) {
    return answer(out, [&]() -> ql_array {
        const common::ArrayInfo &sinfo = getInfo(signal);
        const common::ArrayInfo &finfo = getInfo(filter);
        const ConvolveBatchKind convBT = convplan::batchKindOf<baseDim>(sinfo.dims(), finfo.dims());
        // clang-format off
        QL_ARG_ASSERT(1, (convBT != CONVOLVE_BATCH_UNSUPPORTED));
        // clang-format on
        return dispatchType(sinfo.getType(), 1, [&](auto tag) -> ql_array {
            using T = typename decltype(tag)::type;
            if constexpr (isComplexT<T>()) {
                return fftconvolveGeneric<T, T>(signal, filter, expand, baseDim);
            } else {
                using R = detail::FftConvolveReal<T>;
                // The filter in the computation's real type: fractional taps
                // keep their values for every signal type, and a complex
                // filter of a real signal is refused as on the spatial road.
                const detail::Array<R> f = castArray<R>(filter);
                if (convBT == CONVOLVE_BATCH_DIFF)
                    return fftconvolveGeneric<T, detail::FftConvolveComplex<T>>(signal, filter,
                                                                                expand, baseDim);
                return makeHandle<T>(
                    detail::fftconvolve<T>(asArray<T>(signal), f, expand, convBT, baseDim));
            }
        });
    });
}

}  // namespace

namespace api {

ql_err fftConvolve(int baseDim, ql_array *out, const ql_array signal, const ql_array filter,
                   const int mode) {
    const bool expand = mode == QL_CONV_EXPAND;
    switch (baseDim) {
        case 1:
            return fft_convolve<1>(out, signal, filter, expand);
        case 2:
            return fft_convolve<2>(out, signal, filter, expand);
        default:
            return fft_convolve<3>(out, signal, filter, expand);
    }
}

}  // namespace api

ql_err ql_fft_convolve1(ql_array *out, const ql_array signal, const ql_array filter,
                        const ql_conv_mode mode) {
    return api::fftConvolve(1, out, signal, filter, enumArg(mode));
}

ql_err ql_fft_convolve2(ql_array *out, const ql_array signal, const ql_array filter,
                        const ql_conv_mode mode) {
    return api::fftConvolve(2, out, signal, filter, enumArg(mode));
}

ql_err ql_fft_convolve3(ql_array *out, const ql_array signal, const ql_array filter,
                        const ql_conv_mode mode) {
    return api::fftConvolve(3, out, signal, filter, enumArg(mode));
}
