// The FFT functions of the class interface. Forward transforms are not
// scaled unless a factor is given; ql::ifft scales by 1/N; the in-place
// inverse functions divide by the transform's length before the factor.
#pragma once

#include <ql/array.hpp>
#include <ql/defines.h>
#include <ql/dim4.hpp>
#include <ql/signal.h>

namespace ql {

// Transforms with output lengths (0: the input's) and a factor.
QL_API array fftNorm(const array &in, const double norm_factor, const dim_t odim0 = 0);
QL_API array fft2Norm(const array &in, const double norm_factor, const dim_t odim0 = 0,
                      const dim_t odim1 = 0);
QL_API array fft3Norm(const array &in, const double norm_factor, const dim_t odim0 = 0,
                      const dim_t odim1 = 0, const dim_t odim2 = 0);
QL_API array fft(const array &in, const dim_t odim0 = 0);
QL_API array fft2(const array &in, const dim_t odim0 = 0, const dim_t odim1 = 0);
QL_API array fft3(const array &in, const dim_t odim0 = 0, const dim_t odim1 = 0,
                  const dim_t odim2 = 0);

QL_API array ifftNorm(const array &in, const double norm_factor, const dim_t odim0 = 0);
QL_API array ifft2Norm(const array &in, const double norm_factor, const dim_t odim0 = 0,
                       const dim_t odim1 = 0);
QL_API array ifft3Norm(const array &in, const double norm_factor, const dim_t odim0 = 0,
                       const dim_t odim1 = 0, const dim_t odim2 = 0);
// Scaled by 1/N, N the product of the transformed lengths (a length of 0
// counts as the input's extent).
QL_API array ifft(const array &in, const dim_t odim0 = 0);
QL_API array ifft2(const array &in, const dim_t odim0 = 0, const dim_t odim1 = 0);
QL_API array ifft3(const array &in, const dim_t odim0 = 0, const dim_t odim1 = 0,
                   const dim_t odim2 = 0);

// In place, on the array's own handle.
QL_API void fftInPlace(array &in, const double norm_factor = 1.0);
QL_API void fft2InPlace(array &in, const double norm_factor = 1.0);
QL_API void fft3InPlace(array &in, const double norm_factor = 1.0);
QL_API void ifftInPlace(array &in, const double norm_factor = 1.0);
QL_API void ifft2InPlace(array &in, const double norm_factor = 1.0);
QL_API void ifft3InPlace(array &in, const double norm_factor = 1.0);

// Real to complex (rank 1 to 3), padded to dims' leading extents; a factor
// of 0 means 1.
template <int rank>
QL_API array fftR2C(const array &in, const dim4 &dims, const double norm_factor = 0);
template <int rank>
QL_API array fftR2C(const array &in, const double norm_factor = 0);

// Complex to real (rank 1 to 3); a factor of 0 means 1/N of the real
// signal's lengths.
template <int rank>
QL_API array fftC2R(const array &in, const bool is_odd = false, const double norm_factor = 0);

// The transform of the input's rank (1 to 3); other ranks throw code 301.
QL_API array dft(const array &in, const double norm_factor, const dim4 outDims);
QL_API array dft(const array &in, const dim4 outDims);
QL_API array dft(const array &in);
QL_API array idft(const array &in, const double norm_factor, const dim4 outDims);
QL_API array idft(const array &in, const dim4 outDims);
QL_API array idft(const array &in);

// Spatial convolution (ql_convolve1, ql_convolve2, ql_convolve3).
QL_API array convolve1(const array &signal, const array &filter,
                       const ql_conv_mode mode = QL_CONV_DEFAULT,
                       const ql_conv_domain domain = QL_CONV_AUTO);
QL_API array convolve2(const array &signal, const array &filter,
                       const ql_conv_mode mode = QL_CONV_DEFAULT,
                       const ql_conv_domain domain = QL_CONV_AUTO);
QL_API array convolve3(const array &signal, const array &filter,
                       const ql_conv_mode mode = QL_CONV_DEFAULT,
                       const ql_conv_domain domain = QL_CONV_AUTO);
// The convolution of the smaller of the two arrays' numbers of dimensions:
// 1 along dimension 0, 2 over dimensions 0 and 1, otherwise over 0 to 2.
QL_API array convolve(const array &signal, const array &filter,
                      const ql_conv_mode mode = QL_CONV_DEFAULT,
                      const ql_conv_domain domain = QL_CONV_AUTO);
// The separable convolution (ql_convolve2_sep): col_filter along dimension
// 0, row_filter along dimension 1.
QL_API array convolve(const array &col_filter, const array &row_filter, const array &signal,
                      const ql_conv_mode mode = QL_CONV_DEFAULT);
// convolve(image, kernel) with the signal-sized result and the automatic
// domain.
QL_API array filter(const array &image, const array &kernel);

// Convolution through the frequency domain (ql_fft_convolve1, 2, 3).
QL_API array fftConvolve1(const array &signal, const array &filter,
                          const ql_conv_mode mode = QL_CONV_DEFAULT);
QL_API array fftConvolve2(const array &signal, const array &filter,
                          const ql_conv_mode mode = QL_CONV_DEFAULT);
QL_API array fftConvolve3(const array &signal, const array &filter,
                          const ql_conv_mode mode = QL_CONV_DEFAULT);
// The one of the smaller of the two arrays' numbers of dimensions, as
// convolve chooses.
QL_API array fftConvolve(const array &signal, const array &filter,
                         const ql_conv_mode mode = QL_CONV_DEFAULT);

// FIR and IIR filtering along dimension 0 (ql_fir, ql_iir).
QL_API array fir(const array &b, const array &x);
QL_API array iir(const array &b, const array &a, const array &x);

// Interpolation (ql_approx1, ql_approx2), linear unless asked otherwise,
// with 0 off the grid.
QL_API array approx1(const array &in, const array &pos,
                     const ql_interp_type method = QL_INTERP_LINEAR, const float off_grid = 0.0f);
QL_API array approx2(const array &in, const array &pos0, const array &pos1,
                     const ql_interp_type method = QL_INTERP_LINEAR, const float off_grid = 0.0f);

}  // namespace ql
