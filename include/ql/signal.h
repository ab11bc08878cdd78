/* Signal processing: forward and inverse discrete Fourier transforms over
   the first one, two or three dimensions, batched over the others. No
   transform normalises: every entry point multiplies its result by factor,
   once (pass 1/N for a normalised inverse). The caller owns every returned
   handle and releases it with ql_release_array; on failure out is left as it
   was. */
#ifndef QL_SIGNAL_H
#define QL_SIGNAL_H

#include <ql/defines.h>

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The transform of in as a new complex array: f32 and c32 give c32, f64 and
   c64 give c64 (a real element x becomes (x, 0)). The lengths d0 (d1, d2)
   give the result's extents along the transformed dimensions: a longer
   length extends with zeros, a shorter one keeps the leading elements. A
   length below 1 means "the input's own": when any one of the lengths is
   below 1, every length is the input's (ql_fft2 with d0 = 64 and d1 = 0
   transforms in at its own d0 x d1, not at 64 x in.dims[1]). in needs at
   least as many dimensions as the transform's rank (QL_ERR_INVALID_SIZE);
   other types give QL_ERR_UNSUPPORTED_TYPE. The forward transforms use the
   negative exponent, the inverse ones the positive. */

/* The lengths each library transforms, along every transformed dimension
   of every transform below (the requested lengths; for the complex-to-real
   forms the result's): qlcuda any length; qlopencl only lengths whose prime
   factors are 2, 3 and 5 (1, 2, 3, 4, 5, 6, 8, 9, 10, 12, ...), and other
   lengths (7, 17, 210, ...) give QL_ERR_INVALID_ARGUMENT with a text that
   names the length and the rule. The frequency-domain convolution pads to
   powers of two and so runs on both. */

/* The forward transform of in along dimension 0, padded or cut to d0 elements (in's length when
   d0 is below 1), times factor. in needs at least 1 dimensions (QL_ERR_INVALID_SIZE); types
   other than f32, c32, f64 and c64 give QL_ERR_UNSUPPORTED_TYPE. */
QL_API ql_err ql_fft(ql_array *out, const ql_array in, const double factor, const dim_t d0);
/* The forward transform of in over dimensions 0 and 1, padded or cut to d0 x d1, times factor.
   in needs at least 2 dimensions (QL_ERR_INVALID_SIZE); types other than f32, c32, f64 and c64
   give QL_ERR_UNSUPPORTED_TYPE. */
QL_API ql_err ql_fft2(ql_array *out, const ql_array in, const double factor, const dim_t d0,
                      const dim_t d1);
/* The forward transform of in over dimensions 0 to 2, padded or cut to d0 x d1 x d2, times
   factor. in needs at least 3 dimensions (QL_ERR_INVALID_SIZE); types other than f32, c32, f64
   and c64 give QL_ERR_UNSUPPORTED_TYPE. */
QL_API ql_err ql_fft3(ql_array *out, const ql_array in, const double factor, const dim_t d0,
                      const dim_t d1, const dim_t d2);
/* The inverse transform of in along dimension 0, padded or cut to d0 elements, times factor
   (1/d0 normalises). in needs at least 1 dimensions (QL_ERR_INVALID_SIZE); types other than f32,
   c32, f64 and c64 give QL_ERR_UNSUPPORTED_TYPE. */
QL_API ql_err ql_ifft(ql_array *out, const ql_array in, const double factor, const dim_t d0);
/* The inverse transform of in over dimensions 0 and 1, padded or cut to d0 x d1, times factor.
   in needs at least 2 dimensions (QL_ERR_INVALID_SIZE); types other than f32, c32, f64 and c64
   give QL_ERR_UNSUPPORTED_TYPE. */
QL_API ql_err ql_ifft2(ql_array *out, const ql_array in, const double factor, const dim_t d0,
                       const dim_t d1);
/* The inverse transform of in over dimensions 0 to 2, padded or cut to d0 x d1 x d2, times
   factor. in needs at least 3 dimensions (QL_ERR_INVALID_SIZE); types other than f32, c32, f64
   and c64 give QL_ERR_UNSUPPORTED_TYPE. */
QL_API ql_err ql_ifft3(ql_array *out, const ql_array in, const double factor, const dim_t d0,
                       const dim_t d1, const dim_t d2);

/* The same transforms of a c32 or c64 array in place, then multiplied by
   factor unless it is exactly 1. Other arrays that shared in's data (copies,
   views, pending expressions) keep their values. */

/* The forward transform of in along dimension 0 in place, times factor; in must be c32 or c64
   (else QL_ERR_UNSUPPORTED_TYPE). */
QL_API ql_err ql_fft_inplace(ql_array in, const double factor);
/* The forward transform of in over dimensions 0 and 1 in place, times factor; in must be c32 or
   c64 (else QL_ERR_UNSUPPORTED_TYPE) with at least two dimensions (QL_ERR_INVALID_SIZE). */
QL_API ql_err ql_fft2_inplace(ql_array in, const double factor);
/* The forward transform of in over dimensions 0 to 2 in place, times factor; in must be c32 or
   c64 (else QL_ERR_UNSUPPORTED_TYPE) with at least three dimensions (QL_ERR_INVALID_SIZE). */
QL_API ql_err ql_fft3_inplace(ql_array in, const double factor);
/* The inverse transform of in along dimension 0 in place, times factor; in must be c32 or c64
   (else QL_ERR_UNSUPPORTED_TYPE). */
QL_API ql_err ql_ifft_inplace(ql_array in, const double factor);
/* The inverse transform of in over dimensions 0 and 1 in place, times factor; in must be c32 or
   c64 (else QL_ERR_UNSUPPORTED_TYPE) with at least two dimensions (QL_ERR_INVALID_SIZE). */
QL_API ql_err ql_ifft2_inplace(ql_array in, const double factor);
/* The inverse transform of in over dimensions 0 to 2 in place, times factor; in must be c32 or
   c64 (else QL_ERR_UNSUPPORTED_TYPE) with at least three dimensions (QL_ERR_INVALID_SIZE). */
QL_API ql_err ql_ifft3_inplace(ql_array in, const double factor);

/* The forward transform of an f32 (f64) array as the c32 (c64) half
   spectrum: floor(d0 / 2) + 1 values along dimension 0, d0 being the padded
   length; the lengths pad or truncate as for ql_fft. */

/* The half spectrum of the real in along dimension 0, padded or cut to d0, times factor; in must
   be f32 or f64 (else QL_ERR_UNSUPPORTED_TYPE). */
QL_API ql_err ql_fft_r2c(ql_array *out, const ql_array in, const double factor, const dim_t d0);
/* The half spectrum of the real in over dimensions 0 and 1, padded or cut to d0 x d1, times
   factor; in must be f32 or f64 (else QL_ERR_UNSUPPORTED_TYPE) with at least two dimensions
   (QL_ERR_INVALID_SIZE). */
QL_API ql_err ql_fft2_r2c(ql_array *out, const ql_array in, const double factor, const dim_t d0,
                          const dim_t d1);
/* The half spectrum of the real in over dimensions 0 to 2, padded or cut to d0 x d1 x d2, times
   factor; in must be f32 or f64 (else QL_ERR_UNSUPPORTED_TYPE) with at least three dimensions
   (QL_ERR_INVALID_SIZE). */
QL_API ql_err ql_fft3_r2c(ql_array *out, const ql_array in, const double factor, const dim_t d0,
                          const dim_t d1, const dim_t d2);

/* The inverse transform of a c32 (c64) half spectrum as an f32 (f64) array
   of 2 (d0 - 1) values along dimension 0, one more when is_odd is set; in
   keeps its values. */

/* The real signal of the half spectrum in along dimension 0, times factor; in must be c32 or c64
   (else QL_ERR_UNSUPPORTED_TYPE). */
QL_API ql_err ql_fft_c2r(ql_array *out, const ql_array in, const double factor, const bool is_odd);
/* The real signal of the half spectrum in over dimensions 0 and 1, times factor; in must be c32
   or c64 (else QL_ERR_UNSUPPORTED_TYPE) with at least two dimensions (QL_ERR_INVALID_SIZE). */
QL_API ql_err ql_fft2_c2r(ql_array *out, const ql_array in, const double factor, const bool is_odd);
/* The real signal of the half spectrum in over dimensions 0 to 2, times factor; in must be c32
   or c64 (else QL_ERR_UNSUPPORTED_TYPE) with at least three dimensions (QL_ERR_INVALID_SIZE). */
QL_API ql_err ql_fft3_c2r(ql_array *out, const ql_array in, const double factor, const bool is_odd);

/* Spatial convolution. The output mode: QL_CONV_EXPAND (1) gives the full
   convolution, signal + filter - 1 along each convolved dimension; every
   other value (QL_CONV_DEFAULT) a result of the signal's extents, the part
   of the full convolution centred on the signal (from index floor(filter
   extent / 2) on). */
typedef enum { QL_CONV_DEFAULT = 0, QL_CONV_EXPAND = 1 } ql_conv_mode;

/* Where the convolution is computed: QL_CONV_AUTO (0) lets the library
   choose from the filter's extents and the batch layout, QL_CONV_FREQ (2)
   asks for the frequency domain, every other value (QL_CONV_SPATIAL) for
   the spatial one. In automatic mode the frequency domain is taken for
   broadcast batches (each batch extent equal or 1, not all equal), ten or
   more filter slices, and filters longer than the spatial kernels favour:
   above 128 taps in one dimension; in two, an extent above 17, or unequal
   extents with the first above 5; in three, any extent above 5. */
typedef enum { QL_CONV_AUTO = 0, QL_CONV_SPATIAL = 1, QL_CONV_FREQ = 2 } ql_conv_domain;

/* The convolution of signal with filter along the first one, two or three
   dimensions; the other dimensions are batches. Both may be batched: only
   the signal (every slice with the one filter), only the filter (one
   output slice per filter slice) or both with equal batch extents
   (QL_ERR_INVALID_ARGUMENT otherwise, and for an operand of fewer
   dimensions than are convolved). The result has the signal's element type;
   the filter is converted to f32 for integer and b8 signals (sums in f32),
   else to the signal's type. Integer and b8 results follow one rule in
   whichever domain they are computed: a result v within 1/64 + |v| / 2^17
   (at most 1/4) of an integer is taken as that integer, then every result
   is truncated toward zero and limited to the type's range (NaN gives 0)
   ({53, 0, 0} of u8 by {0.99995}, exactly 52.997, gives 53 in both
   domains; by {0.9995}, 52.97, gives 52). Each domain applies the rule to
   its own f32 result, and the two results differ by their round-off: the
   spatial sums' and the frequency domain's, which its f32 transforms
   spread over every result, at most 2^-20 M for M the largest |result| of
   the call, whatever the result's own size (transforms of up to 2^19
   points, both libraries). So both domains give the same integer for an
   exact result farther than the two round-offs together from the point
   where the rule moves on to the next integer (409.98125 for 410: exact
   409.981, 0.00025 below it, can give 409 in one domain and 410 in the
   other); with integer
   signals and filters, for every result while M is at most 2^14 (16 384),
   and for results of 30 720 or more while M is at most 2^18 (262 144).
   Past these bounds the two can differ by 1 (results near 10^6 with M of a
   few 10^6 do), and past 2^24 (16 777 216), where f32 no longer holds every
   integer, by more. The spatial kernels take at most 129 taps in
   one dimension, 289 in two and 125 in three (QL_ERR_NOT_SUPPORTED), and
   in three dimensions also refuse (QL_ERR_NOT_SUPPORTED) a filter slice of
   f0 x f1 x f2 whose tile, (8 + 2 (f0 - 1)) x (8 + 2 (f1 - 1)) x
   (4 + 2 (f2 - 1)) elements of the signal's type (8 x 8 x 4 outputs with
   their halo), passes 48 KiB (49 152 bytes): every filter of at most 5 x
   5 x 5 fits every type, but 1 x 8 x 8 (64 taps) of a c64 signal needs
   50 688 bytes and is refused, while f32, c32 and f64 signals take it; in two
   dimensions qlcuda's kernels further take only filters whose extents are
   both at most 5, or square ones up to 17 x 17, and refuse other sizes in
   the spatial domain with QL_ERR_NOT_SUPPORTED (the automatic domain sends
   those to the frequency domain). */

/* The convolution of signal with filter along dimension 0 (mode and domain as above); more than
   129 taps in the spatial domain give QL_ERR_NOT_SUPPORTED, batches that do not pair
   QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_convolve1(ql_array *out, const ql_array signal, const ql_array filter,
                           const ql_conv_mode mode, ql_conv_domain domain);
/* The convolution of signal with filter over dimensions 0 and 1; more than 289 taps in the
   spatial domain give QL_ERR_NOT_SUPPORTED (in qlcuda, also extents not both at most 5 and not a
   square up to 17 x 17), batches that do not pair or an operand of fewer than two dimensions
   QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_convolve2(ql_array *out, const ql_array signal, const ql_array filter,
                           const ql_conv_mode mode, ql_conv_domain domain);
/* The convolution of signal with filter over dimensions 0 to 2; more than 125 taps in the
   spatial domain, or a tile with its halo past 48 KiB (see above), give QL_ERR_NOT_SUPPORTED,
   batches that do not pair or an operand of fewer than three dimensions
   QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_convolve3(ql_array *out, const ql_array signal, const ql_array filter,
                           const ql_conv_mode mode, ql_conv_domain domain);

/* The separable convolution of every two-dimensional slice of signal: the
   column filter along dimension 0, then the row filter along dimension 1.
   Each filter is a vector (of either orientation) of 2 to 31 elements;
   the signal has at least two dimensions. */
QL_API ql_err ql_convolve2_sep(ql_array *out, const ql_array col_filter, const ql_array row_filter,
                               const ql_array signal, const ql_conv_mode mode);

/* The convolution of signal with filter through the discrete Fourier
   transform, along the first one, two or three dimensions; the result has
   the signal's element type and, along each convolved dimension, the
   extents of ql_convolve1 (mode as there). Batches pair as for the spatial
   convolution, and also by broadcasting: along each batch dimension the two
   extents are equal or one of them is 1, and the result has the larger.
   Real signals are computed in f32 (f64 for f64 signals); integer and b8
   results follow the rule of the spatial domain (a result within 1/64 +
   |v| / 2^17, at most 1/4, of an integer is taken as that integer, then
   truncated toward zero) and are limited to the type's range (b8 to that of a signed byte),
   however the batches pair; where the two domains give the same integer is
   said above. The filter keeps
   its fractional values. A complex filter with a real signal is refused
   (QL_ERR_UNSUPPORTED_TYPE); an operand with fewer dimensions than are
   convolved, or batches that pair in no way, give QL_ERR_INVALID_ARGUMENT. */

/* The convolution of signal with filter along dimension 0 through the transform (mode as for
   ql_convolve1); batches that pair in no way give QL_ERR_INVALID_ARGUMENT, a complex filter with
   a real signal QL_ERR_UNSUPPORTED_TYPE. */
QL_API ql_err ql_fft_convolve1(ql_array *out, const ql_array signal, const ql_array filter,
                               const ql_conv_mode mode);
/* The convolution of signal with filter over dimensions 0 and 1 through the transform; batches
   that pair in no way or an operand of fewer than two dimensions give QL_ERR_INVALID_ARGUMENT, a
   complex filter with a real signal QL_ERR_UNSUPPORTED_TYPE. */
QL_API ql_err ql_fft_convolve2(ql_array *out, const ql_array signal, const ql_array filter,
                               const ql_conv_mode mode);
/* The convolution of signal with filter over dimensions 0 to 2 through the transform; batches
   that pair in no way or an operand of fewer than three dimensions give QL_ERR_INVALID_ARGUMENT,
   a complex filter with a real signal QL_ERR_UNSUPPORTED_TYPE. */
QL_API ql_err ql_fft_convolve3(ql_array *out, const ql_array signal, const ql_array filter,
                               const ql_conv_mode mode);

/* Interpolation along dimension 0: every column of in (f32, c32, f64 or
   c64) sampled at the positions pos (real, of in's precision; element
   units, 0 the first element), one column of positions for every column or
   one per column (pos with in's extents along dimensions 1 to 3). The
   result has pos's length along dimension 0 and in's other extents. method
   is QL_INTERP_NEAREST (the nearest element, halves away from zero) or
   QL_INTERP_LINEAR (the two neighbours weighted); any other value gives
   QL_ERR_INVALID_ARGUMENT. A position below 0, above the last element or
   NaN gives off_grid (imaginary part 0). An element of weight 0 takes no
   part in a linear blend: a position on an element gives that element
   beside an infinite or NaN neighbour ({1, NaN, 3} at 0 and 2 gives 1 and
   3). */
QL_API ql_err ql_approx1(ql_array *out, const ql_array in, const ql_array pos,
                         const ql_interp_type method, const float off_grid);

/* Interpolation over dimensions 0 and 1: every plane of in sampled at the
   points (pos0, pos1) (two real arrays of equal extents), one plane of
   points for every plane or one per plane. The result has the points'
   extents along dimensions 0 and 1 and in's along 2 and 3. QL_INTERP_LINEAR
   is bilinear: neighbours beyond the last row or column, and those of
   weight 0 (as along dimension 0), are left out and the sum divided by the
   weights used. Off-grid and NaN points give off_grid. */
QL_API ql_err ql_approx2(ql_array *out, const ql_array in, const ql_array pos0, const ql_array pos1,
                         const ql_interp_type method, const float off_grid);

/* FIR filtering along dimension 0: y[n] = sum over k of b[k] x[n - k] for
   n below x's length, from a zero state, for every column of x (b may hold
   one filter per column, batched as for ql_convolve1, whose full
   convolution in the automatic domain this is, cut to x's length). */
QL_API ql_err ql_fir(ql_array *y, const ql_array b, const ql_array x);

/* IIR filtering along dimension 0: y[n] = (sum over k of b[k] x[n - k] -
   sum over k >= 1 of a[k] y[n - k]) / a[0] from a zero state. a, b and x
   have one element type; b and a the same number of dimensions; when x and
   b both have more than one, their extents along dimensions 1 and 2 agree.
   A single coefficient in a filters as FIR with b / a[0] (any type that
   ql_div and ql_fir take); otherwise x is f32, c32, f64 or c64
   (QL_ERR_UNSUPPORTED_TYPE) and a holds one coefficient set for every
   column, or one per column (each batch extent of a equal to the result's
   or 1, else QL_ERR_INVALID_ARGUMENT), of any length. */
QL_API ql_err ql_iir(ql_array *y, const ql_array b, const ql_array a, const ql_array x);

#ifdef __cplusplus
}
#endif

#endif
