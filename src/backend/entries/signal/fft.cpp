// The three transforms, written once for both backends over the library
// seam (fft::plan, fft::execute), and the padded and scaled compositions of
// them that the entry points call. The plan libraries address an array from
// its buffer's first element, so what they are given is always evaluated,
// dense and at offset 0: an in-place transform first makes its array the
// only user of a compact buffer (copy on write, so views' parents, copies
// and pending expressions keep their values), a real input that is a view
// is packed, and the complex-to-real transform, whose execution may
// overwrite its input, works on a scratch copy.
#include <signal/fft.hpp>

#include <contract.hpp>
#include <core/err_common.hpp>
#include <tables/instances.hpp>

#include <type_traits>

namespace QL_BACKEND {

namespace {

template <typename T>
fftplan::Geometry geometry(const Array<T> &arr) {
    return fftplan::Geometry{arr.dims(), arr.strides()};
}

template <typename T>
constexpr bool doublePrecision() {
    return std::is_same<T, double>::value || std::is_same<T, cdouble>::value;
}

// in itself when the library can read it as it is, else a dense copy.
template <typename T>
Array<T> packed(const Array<T> &in) {
    in.eval();
    if (in.isLinear() && in.getOffset() == 0) return in;
    return copyArray<T>(in);
}

}  // namespace

template <typename T, int rank, bool direction>
void fft_inplace(Array<T> &in) {
    QL_ARG_ASSERT(1, fftplan::fitsPlanParameters(in.dims()));
    in.exclusiveDevicePointer();
    const fft::Transform t{fftplan::Kind::ComplexToComplex,
                           doublePrecision<T>(),
                           rank,
                           in.dims(),
                           geometry(in),
                           geometry(in)};
    const fft::Plan plan = fft::plan(t);
    fft::execute<T, T>(plan, in, in, direction);
}

template <typename Tc, typename Tr, int rank>
Array<Tc> fft_r2c(const Array<Tr> &in) {
    QL_ARG_ASSERT(1, fftplan::fitsPlanParameters(in.dims()));
    Array<Tc> out = emptyArray<Tc>(fftplan::halfSpectrumDims(in.dims()));
    const Array<Tr> source = packed(in);
    const fft::Transform t{fftplan::Kind::RealToComplex,
                           doublePrecision<Tr>(),
                           rank,
                           source.dims(),
                           geometry(source),
                           geometry(out)};
    const fft::Plan plan = fft::plan(t);
    fft::execute<Tr, Tc>(plan, source, out, true);
    return out;
}

template <typename Tr, typename Tc, int rank>
Array<Tr> fft_c2r(const Array<Tc> &in, const ql::dim4 &odims) {
    QL_ARG_ASSERT(1, fftplan::fitsPlanParameters(in.dims()) && fftplan::fitsPlanParameters(odims));
    // The half spectrum the output stands for must be the input's shape.
    QL_ARG_ASSERT(1, fftplan::halfSpectrumDims(odims) == in.dims());
    Array<Tr> out = emptyArray<Tr>(odims);
    // A one-value spectrum of an even signal stands for a signal of length 0.
    if (out.elements() == 0) return out;
    in.eval();
    const Array<Tc> scratch = copyArray<Tc>(in);
    const fft::Transform t{fftplan::Kind::ComplexToReal,
                           doublePrecision<Tr>(),
                           rank,
                           odims,
                           geometry(scratch),
                           geometry(out)};
    const fft::Plan plan = fft::plan(t);
    fft::execute<Tc, Tr>(plan, scratch, out, false);
    return out;
}

template <typename Ti, typename Tc, int rank, bool direction>
Array<Tc> fft_scaled(const Array<Ti> &in, double factor, dim_t npad, const dim_t *pad) {
    const ql::dim4 pdims = fftplan::paddedDims(in.dims(), npad, pad);
    Array<Tc> result = padArray<Ti, Tc>(in, pdims, scalar<Tc>(0), factor);
    fft_inplace<Tc, rank, direction>(result);
    return result;
}

template <typename T, int rank, bool direction>
void fft_inplace_scaled(Array<T> &in, double factor) {
    fft_inplace<T, rank, direction>(in);
    // A NaN factor is not 1: it scales.
    if (!(factor == 1.0)) scaleArrayInPlace<T>(in, factor);
}

template <typename Tc, typename Tr, int rank>
Array<Tc> fft_r2c_scaled(const Array<Tr> &in, double factor, dim_t npad, const dim_t *pad) {
    if (fftplan::needsPadding(in.dims(), npad, pad)) {
        const ql::dim4 pdims = fftplan::paddedDims(in.dims(), npad, pad);
        const Array<Tr> source = padArray<Tr, Tr>(in, pdims, scalar<Tr>(0), factor);
        return fft_r2c<Tc, Tr, rank>(source);
    }
    Array<Tc> result = fft_r2c<Tc, Tr, rank>(in);
    if (!(factor == 1.0)) scaleArrayInPlace<Tc>(result, factor);
    return result;
}

template <typename Tr, typename Tc, int rank>
Array<Tr> fft_c2r_scaled(const Array<Tc> &in, double factor, const ql::dim4 &odims) {
    Array<Tr> result = fft_c2r<Tr, Tc, rank>(in, odims);
    if (!(factor == 1.0)) scaleArrayInPlace<Tr>(result, factor);
    return result;
}

// The instances of one complex type C of real type R, for one rank and
// direction.
#define QL_FFT_DIRECTION_INSTANCES_(R, C, RANK, DIR) \
    QL_INSTANCE(fft_inplace, C, RANK, DIR)           \
    QL_INSTANCE(fft_inplace_scaled, C, RANK, DIR)    \
    QL_INSTANCE(fft_scaled, R, C, RANK, DIR)         \
    QL_INSTANCE(fft_scaled, C, C, RANK, DIR)
#define QL_FFT_PRECISION_INSTANCES_(R, C, RANK)    \
    QL_FFT_DIRECTION_INSTANCES_(R, C, RANK, true)  \
    QL_FFT_DIRECTION_INSTANCES_(R, C, RANK, false) \
    QL_INSTANCE(fft_r2c, C, R, RANK)               \
    QL_INSTANCE(fft_r2c_scaled, C, R, RANK)        \
    QL_INSTANCE(fft_c2r, R, C, RANK)               \
    QL_INSTANCE(fft_c2r_scaled, R, C, RANK)
#define QL_FFT_RANK_INSTANCES_(RANK)                 \
    QL_FFT_PRECISION_INSTANCES_(float, cfloat, RANK) \
    QL_FFT_PRECISION_INSTANCES_(double, cdouble, RANK)
QL_FFT_RANK_INSTANCES_(1)
QL_FFT_RANK_INSTANCES_(2)
QL_FFT_RANK_INSTANCES_(3)

}  // namespace QL_BACKEND
