// The convolution entry points of the frequency domain: ql_fft_convolve1,
// ql_fft_convolve2, ql_fft_convolve3, also the frequency road of
// ql_convolve1/2/3. Real signals whose batches pair one to one (or not at
// all) take the backend's packed road; complex signals and broadcast
// batches take its generic road. Both roads are composed in the shared
// entries; here are the handles, the checks and the choice of road.
#include <ql/signal.h>

#include "array/cast_array.hpp"
#include "enum_arg.hpp"
#include "handle.hpp"
#include "signal/fftconvolve_entry.hpp"

#include <signal/convolve_plan.hpp>
#include <signal/fftconvolve.hpp>
#include <signal/fftconvolve_plan.hpp>

#include <ql/dim4.hpp>

#include <type_traits>

namespace {

template <typename T>
constexpr bool isComplexT() {
    return std::is_same<T, detail::cfloat>::value || std::is_same<T, detail::cdouble>::value;
}

// The generic road of signal type T, its operands cast to the road's
// complex type.
template <typename T>
ql_array fftconvolveGeneric(const ql_array signal, const ql_array filter, bool expand,
                            int baseDim) {
    using cT = detail::FftConvolveGenericComplex<T>;
    const detail::Array<cT> S = castArray<cT>(signal);
    const detail::Array<cT> F = castArray<cT>(filter);
    return makeHandle<T>(detail::fftconvolveGeneric<T>(S, F, expand, baseDim));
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
                return fftconvolveGeneric<T>(signal, filter, expand, baseDim);
            } else {
                using R = detail::FftConvolveReal<T>;
                // The filter in the computation's real type: fractional taps
                // keep their values for every signal type, and a complex
                // filter of a real signal is refused as on the spatial road.
                const detail::Array<R> f = castArray<R>(filter);
                if (convBT == CONVOLVE_BATCH_DIFF)
                    return fftconvolveGeneric<T>(signal, filter, expand, baseDim);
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
