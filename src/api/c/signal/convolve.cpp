// The spatial convolution entry points: ql_convolve1, ql_convolve2,
// ql_convolve3 (the domain choice, then the spatial road or the frequency
// road of fftconvolve.cpp) and the separable
// ql_convolve2_sep. The rules of batch kinds and domains are those of
// signal/convolve_plan.hpp, shared by both libraries.
#include <ql/signal.h>

#include "array/cast_array.hpp"
#include "enum_arg.hpp"
#include "handle.hpp"
#include "signal/fftconvolve_entry.hpp"

#include <signal/convolve.hpp>
#include <signal/convolve_plan.hpp>

#include <ql/dim4.hpp>

namespace {

// Whether the request goes to the frequency road: only QL_CONV_AUTO reads
// the arrays (signal first, with the device check).
template <int baseDim>
bool useFrequencyDomain(const ql_array signal, const ql_array filter, const int domain) {
    if (domain != QL_CONV_AUTO) return convplan::useFrequencyDomain(baseDim, domain, {}, {});
    const ql::dim4 sdims = getInfo(signal).dims();
    const ql::dim4 fdims = getInfo(filter).dims();
    const ConvolveBatchKind kind = convplan::batchKindOf<baseDim>(sdims, fdims);
    return convplan::useFrequencyDomain(baseDim, domain, kind, fdims);
}

template <int baseDim, bool expand>
ql_err convolve(ql_array *out, const ql_array signal, const ql_array filter) {
    return answer(out, [&]() -> ql_array {
        const common::ArrayInfo &sinfo = getInfo(signal);
        const common::ArrayInfo &finfo = getInfo(filter);
        const ConvolveBatchKind convBT = convplan::batchKindOf<baseDim>(sinfo.dims(), finfo.dims());
        // clang-format off
        QL_ARG_ASSERT(1, (convBT != CONVOLVE_BATCH_UNSUPPORTED && convBT != CONVOLVE_BATCH_DIFF));
        // clang-format on
        return dispatchType(sinfo.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            using accT = detail::ConvolveAccumulator<T>;
            const detail::Array<accT> f = castArray<accT>(filter);
            return makeHandle<T>(
                detail::convolve<T, accT>(asArray<T>(signal), f, convBT, baseDim, expand));
        });
    });
}

template <bool expand>
ql_err convolve2_sep(ql_array *out, const ql_array colFilter, const ql_array rowFilter,
                     const ql_array signal) {
    return answer(out, [&]() -> ql_array {
        const common::ArrayInfo &sinfo = getInfo(signal);
        const common::ArrayInfo &cfInfo = getInfo(colFilter);
        const common::ArrayInfo &rfInfo = getInfo(rowFilter);
        const ql::dim4 signalDims = sinfo.dims();
        // clang-format off
        QL_ARG_ASSERT(1, (signalDims.ndims()>=2));
        QL_ARG_ASSERT(2, cfInfo.isVector());
        QL_ARG_ASSERT(3, rfInfo.isVector());
        // clang-format on
        return dispatchType(sinfo.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            using accT = detail::ConvolveAccumulator<T>;
            const detail::Array<accT> c = castArray<accT>(colFilter);
            const detail::Array<accT> r = castArray<accT>(rowFilter);
            return makeHandle<T>(detail::convolve2<T, accT>(asArray<T>(signal), c, r, expand));
        });
    });
}

// The mode and the domain as ints: a C caller may pass any value, and only
// 1 (expand), 0 and 2 (automatic, frequency) are tested.
template <int baseDim>
ql_err convolveEntry(ql_array *out, const ql_array signal, const ql_array filter,
                     const int modeValue, const int domainValue) {
    bool frequency = false;
    const ql_err chosen =
        frame([&] { frequency = useFrequencyDomain<baseDim>(signal, filter, domainValue); });
    if (chosen != QL_SUCCESS) return chosen;
    if (frequency) return api::fftConvolve(baseDim, out, signal, filter, modeValue);
    return modeValue == QL_CONV_EXPAND ? convolve<baseDim, true>(out, signal, filter)
                                       : convolve<baseDim, false>(out, signal, filter);
}

}  // namespace

ql_err ql_convolve1(ql_array *out, const ql_array signal, const ql_array filter,
                    const ql_conv_mode mode, ql_conv_domain domain) {
    return convolveEntry<1>(out, signal, filter, enumArg(mode), enumArg(domain));
}

ql_err ql_convolve2(ql_array *out, const ql_array signal, const ql_array filter,
                    const ql_conv_mode mode, ql_conv_domain domain) {
    return convolveEntry<2>(out, signal, filter, enumArg(mode), enumArg(domain));
}

ql_err ql_convolve3(ql_array *out, const ql_array signal, const ql_array filter,
                    const ql_conv_mode mode, ql_conv_domain domain) {
    return convolveEntry<3>(out, signal, filter, enumArg(mode), enumArg(domain));
}

ql_err ql_convolve2_sep(ql_array *out, const ql_array col_filter, const ql_array row_filter,
                        const ql_array signal, const ql_conv_mode mode) {
    const int modeValue = enumArg(mode);
    return modeValue == QL_CONV_EXPAND ? convolve2_sep<true>(out, col_filter, row_filter, signal)
                                       : convolve2_sep<false>(out, col_filter, row_filter, signal);
}
