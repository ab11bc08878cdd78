// The packed road of convolution through the frequency domain, written once
// for both backends: two work buffers (signal and filter) sized by
// convplan::packedDims, the packing kernels, the forward transforms, the
// spectrum product, the inverse transform of the buffer that received it
// and the reordering into the result; and the generic road, composed of the
// padded transforms, an element-wise product, a view and, for real signals,
// the real part. All work goes to the active device's stream or queue in
// that order; nothing here waits for the device.
#include <signal/fftconvolve.hpp>
#include <tables/instances.hpp>

#include <core/err_common.hpp>
#include <signal/fft.hpp>
#include <signal/fftconvolve_plan.hpp>
#include <tables/optypes.hpp>
#include <tables/type_table.hpp>

#include <vector>

namespace QL_BACKEND {

namespace {

template <typename C, bool direction>
void transform(Array<C> &a, int baseDim) {
    switch (baseDim) {
        case 1:
            fft_inplace<C, 1, direction>(a);
            break;
        case 2:
            fft_inplace<C, 2, direction>(a);
            break;
        default:
            fft_inplace<C, 3, direction>(a);
            break;
    }
}

// in zero-extended to dims and scaled by factor, transformed in place.
template <typename C, bool direction>
Array<C> padAndTransform(const Array<C> &in, const ql::dim4 &dims, double factor, int baseDim) {
    Array<C> result = padArray<C, C>(in, dims, scalar<C>(0), factor);
    transform<C, direction>(result, baseDim);
    return result;
}

}  // namespace

template <typename T>
Array<T> fftconvolve(const Array<T> &signal, const Array<FftConvolveReal<T>> &filter, bool expand,
                     ConvolveBatchKind kind, int baseDim) {
    using R = FftConvolveReal<T>;
    using C = FftConvolveComplex<T>;
    const ConvolveBatchKind convBT = kind;
    // clang-format off
    QL_ARG_ASSERT(1, (convBT != CONVOLVE_BATCH_UNSUPPORTED && convBT != CONVOLVE_BATCH_DIFF));
    // clang-format on
    const ql::dim4 sd = signal.dims(), fd = filter.dims();
    Array<C> sigPacked = emptyArray<C>(convplan::packedDims(baseDim, sd, fd, sd));
    Array<C> filterPacked = emptyArray<C>(convplan::packedDims(baseDim, sd, fd, fd));
    {
        const InParam<R> filterParam = filter;
        const InParam<T> signalParam = signal;
        kernel::packDataHelper<T, C>(sigPacked, filterPacked, signalParam, filterParam);
    }
    transform<C, true>(sigPacked, baseDim);
    transform<C, true>(filterPacked, baseDim);
    kernel::complexMultiplyHelper<C>(sigPacked, filterPacked, kind);
    Array<C> &product = kind == CONVOLVE_BATCH_KERNEL ? filterPacked : sigPacked;
    transform<C, false>(product, baseDim);

    Array<T> out = emptyArray<T>(convplan::outputDims(baseDim, expand, kind, sd, fd));
    kernel::ReorderShape shape{sd[0], fd[0], {0, 0, 0}};
    for (int i = 0; i < baseDim; i++) shape.start[i] = convplan::windowStart(expand, fd[i]);
    const InParam<C> packedParam = product;
    kernel::reorderOutputHelper<T, C>(out, packedParam, shape, baseDim);
    return out;
}

template <typename T>
Array<T> fftconvolveGeneric(const Array<FftConvolveGenericComplex<T>> &signal,
                            const Array<FftConvolveGenericComplex<T>> &filter, bool expand,
                            int baseDim) {
    using cT = FftConvolveGenericComplex<T>;
    const ql::dim4 s = signal.dims(), f = filter.dims();
    const ql::dim4 P = convplan::genericTransformDims(baseDim, s, f);
    const Array<cT> A =
        padAndTransform<cT, true>(signal, convplan::genericPadDims(baseDim, s, P), 1.0, baseDim);
    const Array<cT> B =
        padAndTransform<cT, true>(filter, convplan::genericPadDims(baseDim, f, P), 1.0, baseDim);
    const Array<cT> C = binaryOp<cT, cT, ql_mul_t>(A, B, P);
    const double points = double(convplan::transformPoints(baseDim, P));
    const Array<cT> D = padAndTransform<cT, false>(C, P, 1.0 / points, baseDim);
    const ql::dim4 o = convplan::frequencyOutputDims(baseDim, expand, s, f);
    std::vector<ql_seq> window(4);
    for (int i = 0; i < 4; i++) {
        const dim_t start = i < baseDim ? convplan::windowStart(expand, f[i]) : 0;
        window[i] = ql_seq{double(start), double(start + o[i] - 1), 1.0};
    }
    const Array<cT> E = subArray<cT>(D, window);
    if constexpr (std::is_same<T, cT>::value) {
        return E;
    } else {
        using R = FftConvolveReal<T>;
        const Array<R> re = unaryOp<R, cT, ql_real_t>(E);
        if constexpr (std::is_same<T, R>::value)
            return re;
        else
            return frequencyIntegers<T>(re);
    }
}

template <typename T>
Array<T> frequencyIntegers(const Array<FftConvolveReal<T>> &in) {
    Array<T> out = emptyArray<T>(in.dims());
    const InParam<FftConvolveReal<T>> inParam = in;
    const OutParam<T> outParam = out;
    kernel::storeIntegersHelper<T>(outParam, inParam);
    return out;
}

QL_INSTANCES(fftconvolve, QL_FFTCONVOLVE_TYPES)
QL_INSTANCES(fftconvolveGeneric, QL_TYPE_TABLE)
QL_FFTCONVOLVE_INTEGER_INSTANCES(frequencyIntegers)

}  // namespace QL_BACKEND
