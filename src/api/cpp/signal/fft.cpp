// The FFT functions of the class interface: each calls one FFT entry point,
// after computing the scale factors that the class interface decides.
#include <quelor.h>

#include "../error.hpp"

namespace ql {

// Turns error codes of the C entry points into exceptions and new handles into arrays that own
// them. The forward and inverse functions without a factor settle one themselves and go through
// the Norm functions, which pass theirs on unchanged; dft and idft pick a Norm function by the
// input's rank. The in-place inverses multiply the caller's factor by one over the transform
// length, while the real transforms read a factor of 0 as a request for their default. No state is
// kept between calls.
array fftNorm(const array &in, const double norm_factor, const dim_t odim0) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_fft(&out, in.get(), norm_factor, odim0));
    return array(out);
}

array fft2Norm(const array &in, const double norm_factor, const dim_t odim0, const dim_t odim1) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_fft2(&out, in.get(), norm_factor, odim0, odim1));
    return array(out);
}

array fft3Norm(const array &in, const double norm_factor, const dim_t odim0, const dim_t odim1,
               const dim_t odim2) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_fft3(&out, in.get(), norm_factor, odim0, odim1, odim2));
    return array(out);
}

array fft(const array &in, const dim_t odim0) { return fftNorm(in, 1.0, odim0); }

array fft2(const array &in, const dim_t odim0, const dim_t odim1) {
    return fft2Norm(in, 1.0, odim0, odim1);
}

array fft3(const array &in, const dim_t odim0, const dim_t odim1, const dim_t odim2) {
    return fft3Norm(in, 1.0, odim0, odim1, odim2);
}

array ifftNorm(const array &in, const double norm_factor, const dim_t odim0) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_ifft(&out, in.get(), norm_factor, odim0));
    return array(out);
}

array ifft2Norm(const array &in, const double norm_factor, const dim_t odim0, const dim_t odim1) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_ifft2(&out, in.get(), norm_factor, odim0, odim1));
    return array(out);
}

array ifft3Norm(const array &in, const double norm_factor, const dim_t odim0, const dim_t odim1,
                const dim_t odim2) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_ifft3(&out, in.get(), norm_factor, odim0, odim1, odim2));
    return array(out);
}

namespace {

// The length a transform uses along dimension k: the given one, or the
// input's extent for 0 (a negative length is used as it is).
dim_t inverseLength(const dim4 &dims, int k, dim_t given) { return given == 0 ? dims[k] : given; }

}  // namespace

array ifft(const array &in, const dim_t odim0) {
    const dim4 d = in.dims();
    const dim_t n = inverseLength(d, 0, odim0);
    // The scale must use the resolved length n, while the call still gets odim0 as given. For 8
    // elements, odim0 = 0 gives a factor of 1/8 and odim0 = 16 gives 1/16.
    return ifftNorm(in, 1.0 / double(n), odim0);
}

array ifft2(const array &in, const dim_t odim0, const dim_t odim1) {
    const dim4 d = in.dims();
    // Each length is resolved by itself, so one may be given and the other left at 0: an 8 x 4
    // input with lengths 0 and 8 gives n = 8 * 8 = 64.
    const dim_t n = inverseLength(d, 0, odim0) * inverseLength(d, 1, odim1);
    return ifft2Norm(in, 1.0 / double(n), odim0, odim1);
}

array ifft3(const array &in, const dim_t odim0, const dim_t odim1, const dim_t odim2) {
    const dim4 d = in.dims();
    const dim_t n =
        inverseLength(d, 0, odim0) * inverseLength(d, 1, odim1) * inverseLength(d, 2, odim2);
    return ifft3Norm(in, 1.0 / double(n), odim0, odim1, odim2);
}

// The array keeps its handle: the entry point works on the elements behind it, so there is no
// result to wrap.
void fftInPlace(array &in, const double norm_factor) {
    QL_THROW_ON_ERR(ql_fft_inplace(in.get(), norm_factor));
}

void fft2InPlace(array &in, const double norm_factor) {
    QL_THROW_ON_ERR(ql_fft2_inplace(in.get(), norm_factor));
}

void fft3InPlace(array &in, const double norm_factor) {
    QL_THROW_ON_ERR(ql_fft3_inplace(in.get(), norm_factor));
}

void ifftInPlace(array &in, const double norm_factor) {
    const dim4 d = in.dims();
    // No length can be given in place, so the input's own extent sets the scale. The caller's
    // factor multiplies it: 8 elements with a factor of 2.0 pass 0.25. Here 0.0 is an ordinary
    // factor, not a request for the default as in fftC2R.
    QL_THROW_ON_ERR(ql_ifft_inplace(in.get(), (1.0 / double(d[0])) * norm_factor));
}

void ifft2InPlace(array &in, const double norm_factor) {
    const dim4 d = in.dims();
    // Only the two transformed dimensions count; further ones do not enter the scale, so 8 x 4 x
    // 10 still divides by 32.
    QL_THROW_ON_ERR(ql_ifft2_inplace(in.get(), (1.0 / double(d[0] * d[1])) * norm_factor));
}

void ifft3InPlace(array &in, const double norm_factor) {
    const dim4 d = in.dims();
    QL_THROW_ON_ERR(ql_ifft3_inplace(in.get(), (1.0 / double(d[0] * d[1] * d[2])) * norm_factor));
}

template <>
QL_API array fftR2C<1>(const array &in, const dim4 &dims, const double norm_factor) {
    // Exactly 0.0 selects the default of 1.0, so a caller cannot ask for a zero scale; any other
    // value is passed as it is.
    const double factor = norm_factor == 0.0 ? 1.0 : norm_factor;
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_fft_r2c(&out, in.get(), factor, dims[0]));
    return array(out);
}

template <>
QL_API array fftR2C<2>(const array &in, const dim4 &dims, const double norm_factor) {
    const double factor = norm_factor == 0.0 ? 1.0 : norm_factor;
    ql_array out = nullptr;
    // Only as many entries of dims are read as the transform has dimensions; here dims[2] and
    // dims[3] have no effect.
    QL_THROW_ON_ERR(ql_fft2_r2c(&out, in.get(), factor, dims[0], dims[1]));
    return array(out);
}

template <>
QL_API array fftR2C<3>(const array &in, const dim4 &dims, const double norm_factor) {
    const double factor = norm_factor == 0.0 ? 1.0 : norm_factor;
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_fft3_r2c(&out, in.get(), factor, dims[0], dims[1], dims[2]));
    return array(out);
}

template <>
QL_API array fftR2C<1>(const array &in, const double norm_factor) {
    // Passing the input's own extents means no padding or cropping. The specialization taking dims
    // must be declared ahead of this call, because C++ forbids specializing a template after a use
    // that would instantiate it.
    return fftR2C<1>(in, in.dims(), norm_factor);
}

template <>
QL_API array fftR2C<2>(const array &in, const double norm_factor) {
    return fftR2C<2>(in, in.dims(), norm_factor);
}

template <>
QL_API array fftR2C<3>(const array &in, const double norm_factor) {
    return fftR2C<3>(in, in.dims(), norm_factor);
}

namespace {

// The real length along dimension 0 of a complex-to-real transform.
dim_t realLength(const dim4 &d, bool is_odd) { return 2 * d[0] - 2 + (is_odd ? 1 : 0); }

}  // namespace

template <>
QL_API array fftC2R<1>(const array &in, const bool is_odd, const double norm_factor) {
    const dim4 d = in.dims();
    // The default divides by the real length, not the complex one: 5 complex elements give 1/8, or
    // 1/9 when is_odd is set. The input's extent fits both lengths, so only the flag can tell them
    // apart. A nonzero norm_factor replaces this default rather than multiplying it.
    const double factor = norm_factor == 0.0 ? 1.0 / double(realLength(d, is_odd)) : norm_factor;
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_fft_c2r(&out, in.get(), factor, is_odd));
    return array(out);
}

template <>
QL_API array fftC2R<2>(const array &in, const bool is_odd, const double norm_factor) {
    const dim4 d = in.dims();
    // Only dimension 0 is halved in the complex input, so d[1] counts in full: 5 x 4 with is_odd
    // false gives 1 / (8 * 4).
    const double factor =
        norm_factor == 0.0 ? 1.0 / double(realLength(d, is_odd) * d[1]) : norm_factor;
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_fft2_c2r(&out, in.get(), factor, is_odd));
    return array(out);
}

template <>
QL_API array fftC2R<3>(const array &in, const bool is_odd, const double norm_factor) {
    const dim4 d = in.dims();
    const double factor =
        norm_factor == 0.0 ? 1.0 / double(realLength(d, is_odd) * d[1] * d[2]) : norm_factor;
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_fft3_c2r(&out, in.get(), factor, is_odd));
    return array(out);
}

array dft(const array &in, const double norm_factor, const dim4 outDims) {
    array result;
    const dim4 d = in.dims();
    // The rank comes from the input, not from outDims, so an outDims with more entries set cannot
    // raise it; entries past the rank are ignored.
    switch (d.ndims()) {
        case 1:
            result = fftNorm(in, norm_factor, outDims[0]);
            break;
        case 2:
            result = fft2Norm(in, norm_factor, outDims[0], outDims[1]);
            break;
        case 3:
            result = fft3Norm(in, norm_factor, outDims[0], outDims[1], outDims[2]);
            break;
        default:
            // Ranks other than 1 to 3 have no transform here and are reported as not supported.
            throwCode(QL_ERR_NOT_SUPPORTED, __PRETTY_FUNCTION__, __FILE__, __LINE__);
    }
    return result;
}

array dft(const array &in, const dim4 outDims) { return dft(in, 1.0, outDims); }

// The zeros stand for lengths not given.
array dft(const array &in) { return dft(in, 1.0, dim4(0, 0, 0, 0)); }

// The factor goes on without any division by the length, unlike in ifft; a caller who wants the
// inverse normalized has to include it in norm_factor.
array idft(const array &in, const double norm_factor, const dim4 outDims) {
    array result;
    const dim4 d = in.dims();
    switch (d.ndims()) {
        case 1:
            result = ifftNorm(in, norm_factor, outDims[0]);
            break;
        case 2:
            result = ifft2Norm(in, norm_factor, outDims[0], outDims[1]);
            break;
        case 3:
            result = ifft3Norm(in, norm_factor, outDims[0], outDims[1], outDims[2]);
            break;
        default:
            throwCode(QL_ERR_NOT_SUPPORTED, __PRETTY_FUNCTION__, __FILE__, __LINE__);
    }
    return result;
}

array idft(const array &in, const dim4 outDims) { return idft(in, 1.0, outDims); }

// With 8 elements this passes a factor of 1.0 where ifft passes 0.125, so the two are not
// interchangeable.
array idft(const array &in) { return idft(in, 1.0, dim4(0, 0, 0, 0)); }

}  // namespace ql
