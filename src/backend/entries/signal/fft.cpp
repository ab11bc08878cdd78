// The three transforms, written once for both backends over the library
// seam (fft::plan, fft::execute). The plan libraries address an array from
// its buffer's first element, so what they are given is always evaluated,
// dense and at offset 0: an in-place transform first makes its array the
// only user of a compact buffer (copy on write, so views' parents, copies
// and pending expressions keep their values), a real input that is a view
// is packed, and the complex-to-real transform, whose execution may
// overwrite its input, works on a scratch copy.
#include <signal/fft.hpp>

#include <contract.hpp>
#include <core/err_common.hpp>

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

#define QL_INSTANTIATE_FFT_RANK(R)                                                            \
    template void fft_inplace<cfloat, R, true>(Array<cfloat> &);                              \
    template void fft_inplace<cfloat, R, false>(Array<cfloat> &);                             \
    template void fft_inplace<cdouble, R, true>(Array<cdouble> &);                            \
    template void fft_inplace<cdouble, R, false>(Array<cdouble> &);                           \
    template Array<cfloat> fft_r2c<cfloat, float, R>(const Array<float> &);                   \
    template Array<cdouble> fft_r2c<cdouble, double, R>(const Array<double> &);               \
    template Array<float> fft_c2r<float, cfloat, R>(const Array<cfloat> &, const ql::dim4 &); \
    template Array<double> fft_c2r<double, cdouble, R>(const Array<cdouble> &, const ql::dim4 &);
QL_INSTANTIATE_FFT_RANK(1)
QL_INSTANTIATE_FFT_RANK(2)
QL_INSTANTIATE_FFT_RANK(3)
#undef QL_INSTANTIATE_FFT_RANK

}  // namespace QL_BACKEND
