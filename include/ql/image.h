/* Image processing: colour spaces, histograms, template matching and
   connected components; geometric transforms of the planes of dimensions 0
   and 1 (resize, rotate, affine and perspective transforms) and sliding
   windows (unwrap, wrap). Images hold their pixel grid in dimensions 0 and
   1, their colour planes in dimension 2 (R, G, B or H, S, V or Y', Cb, Cr)
   and a batch of images in dimension 3; the geometric transforms treat
   dimensions 2 and 3 as batches of planes, with the methods
   QL_INTERP_NEAREST, QL_INTERP_BILINEAR and QL_INTERP_LOWER. Rotations,
   transforms, translations, scales and skews read positions outside an
   image as zero, by this rule along each dimension of n pixels: a nearest
   (lower) position reads the pixel of its index rounded half away from
   zero (its floor), zero when that index lies outside 0 to n - 1; a
   bilinear position p reads zero below -0.0001 and beyond n, and otherwise
   the pixels floor(p) and floor(p) + 1 weighted 1 - f and f (f = p -
   floor(p)), dropping those outside 0 to n - 1 and dividing by the weights
   kept. So a position from -0.0001 to 0 reads the first pixel at full
   weight, and one between the last pixel and n (n - 1 < p < n) the last
   pixel at full weight, while p = n keeps no pixel and reads zero: the
   edges are not symmetric, and a 3 x 3 image of ones translated by +0.5
   along dimension 0 gives [1, 1, 1] down each column, by -0.5 [0, 1, 1].
   A bilinear blend (of every resampling call, resize included) is kept
   within the pixels it blends, so that the rounding of its weights never
   takes equal pixels to another value: a constant image stays constant,
   an infinite one and one of -0 included, and pixels that are all equal
   give that pixel (complex pixels: equal in both parts). A pixel of weight
   0 takes no part in a blend, so that an infinite or NaN pixel leaves the
   positions that fall exactly on its neighbours as they are (translating a
   3 x 3 image of ones with an infinite centre by +0.5 along dimension 0
   gives 1 at (0, 0)). Integer results of every resampling call are the blend,
   in single precision, converted toward zero (a blend of 0 and -1 that
   gives -0.5 is 0) and then kept within the pixels it blends, so that an
   integer beyond single precision (16 777 217) is never taken to a value
   none of them has. The caller owns every
   returned handle and releases it with ql_release_array; on failure out is
   left as it was. */
#ifndef QL_IMAGE_H
#define QL_IMAGE_H

#include <ql/defines.h>

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every plane of in resampled to odim0 x odim1 (both at least 1); output
   index o reads the input near o * in / out. Any element type; an input
   without elements gives an output without elements. */
QL_API ql_err ql_resize(ql_array *out, const ql_array in, const dim_t odim0, const dim_t odim1,
                        const ql_interp_type method);

/* Every plane of in turned by theta radians (finite) about its centre; with
   crop the output keeps the input's extents, otherwise it holds the whole
   turned image. A positive theta turns from dimension 0 towards dimension 1:
   shown with row 0 (index 0 of dimension 0) at the top and column 0 at the
   left, the image turns counter-clockwise (a pixel below the centre moves
   to its right at pi/2). The turn is a matrix from output pixel to input
   position whose six entries (cos, sin and the two offsets that keep the
   centres) are each rounded to a multiple of 1/1000, halves away from
   zero: quarter and half turns are exact, other angles turn by a slightly
   different matrix, and the sample of output pixel (x, y) lands up to
   0.0005 (x + y + 1) pixels along each dimension from the exact turn (the
   offset grows from pixel (0, 0): up to 2 pixels at 2049 x 2049, 4 at
   4100 x 4100). A b8 input gives a u8 output. */
QL_API ql_err ql_rotate(ql_array *out, const ql_array in, const float theta, const bool crop,
                        const ql_interp_type method);

/* Every image of in (a plane or a stack along dimension 2) under every
   matrix of tf, an f32 array of (3, 2, n) affine or (3, 3, n) perspective
   matrices (column k holds row k of the map: with t0.. the elements of a
   matrix in storage order, x' = t0 x + t1 y + t2, y' = t3 x + t4 y + t5,
   both over t6 x + t7 y + t8 in perspective; x is the position along
   dimension 0, y along dimension 1). With
   inverse the matrices map output pixels to input positions, otherwise the
   input to the output. The output is odim0 x odim1 (the input's extents
   when their product is 0; negative extents, and extents whose output has
   more elements than can be counted, give QL_ERR_INVALID_SIZE) with
   in.dims[2] * n images: image t * in.dims[2] + j is image j under matrix
   t. At most 384 affine or 256 perspective matrices per call (more give
   QL_ERR_INVALID_SIZE). */
QL_API ql_err ql_transform(ql_array *out, const ql_array in, const ql_array tf, const dim_t odim0,
                           const dim_t odim1, const ql_interp_type method, const bool inverse);

/* Transforms with one built matrix: output (x, y) reads the input at
   (x + trans0, y + trans1); at (x / scale0, y / scale1) (output extents
   from the scales when odim0 or odim1 is 0); at (x + tan(skew1) y,
   tan(skew0) x + y), or with inverse at the position whose skew is (x, y). */

/* Every image of in shifted: output (x, y) reads the input at (x + trans0, y + trans1), so the
   picture's content moves by (-trans0, -trans1), the output odim0 x odim1. method is
   QL_INTERP_NEAREST, QL_INTERP_BILINEAR or QL_INTERP_LOWER (else QL_ERR_INVALID_ARGUMENT); in needs
   two or three dimensions and some elements, and odim0 and odim1 (0: in's extents) must not be
   negative (QL_ERR_INVALID_SIZE). */
QL_API ql_err ql_translate(ql_array *out, const ql_array in, const float trans0, const float trans1,
                           const dim_t odim0, const dim_t odim1, const ql_interp_type method);
/* Every image of in scaled: output (x, y) reads the input at (x / scale0, y / scale1). With
   odim0 or odim1 0 each output extent is in's extent d divided by the reciprocal of its scale
   s, d / (1 / s) in single precision, truncated toward zero, so where d s is a whole number the
   extent can be one less than it: at 0.9, 0.45, 1.75 and 1.8 for most such extents, at 0.95
   for some (1080 x 1920 at 0.9 gives 971 x 1727, where ql::resize(0.9f, ...) gives
   972 x 1728). A zero scale, or one that gives no pixel count, gives QL_ERR_INVALID_SIZE; with
   both given and a scale of 0 the scales come from the extents. method is QL_INTERP_NEAREST,
   QL_INTERP_BILINEAR or QL_INTERP_LOWER (else QL_ERR_INVALID_ARGUMENT); in needs two or three
   dimensions and some elements, and odim0 and odim1 (0: in's extents) must not be negative
   (QL_ERR_INVALID_SIZE). */
QL_API ql_err ql_scale(ql_array *out, const ql_array in, const float scale0, const float scale1,
                       const dim_t odim0, const dim_t odim1, const ql_interp_type method);
/* Every image of in skewed by the angles skew0 and skew1 (radians): output (x, y) reads the
   input at (x + tan(skew1) y, tan(skew0) x + y), or with inverse at the position whose skew is
   (x, y) (a skew without an inverse gives QL_ERR_INVALID_ARGUMENT). method is QL_INTERP_NEAREST,
   QL_INTERP_BILINEAR or QL_INTERP_LOWER (else QL_ERR_INVALID_ARGUMENT); in needs two or three
   dimensions and some elements, and odim0 and odim1 (0: in's extents) must not be negative
   (QL_ERR_INVALID_SIZE). */
QL_API ql_err ql_skew(ql_array *out, const ql_array in, const float skew0, const float skew1,
                      const dim_t odim0, const dim_t odim1, const ql_interp_type method,
                      const bool inverse);

/* Where the corners (0, 0), (0, d0), (d1, d0), (d1, 0) (X, Y) land under the
   3 x 3 matrix tf (f32 or f64): a 4 x 2 array of tf's type, row i holding
   corner i's X' and Y'. */
QL_API ql_err ql_transform_coordinates(ql_array *out, const ql_array tf, const float d0,
                                       const float d1);

/* The windows of wx x wy elements of every plane, stepping sx, sy over the
   plane padded with px, py zeros on each side (0 <= px < wx, 0 <= py < wy):
   one window per column (is_column) or per row. A window must fit the plane
   with one side's padding, wx <= d0 + px and wy <= d1 + py (else 202).
   There are nx = (d0 + 2 px - wx) / sx + 1 windows along dimension 0 and
   ny = (d1 + 2 py - wy) / sy + 1 along dimension 1, taken down dimension 0
   first: window p starts at ((p % nx) sx - px, (p / nx) sy - py). Its
   elements come down dimension 0 first too (element e at (e % wx, e / wx)
   of the window). With is_column the result is wx wy x nx ny x d2 x d3,
   column p holding window p; otherwise nx ny x wx wy x d2 x d3, row p. */
QL_API ql_err ql_unwrap(ql_array *out, const ql_array in, const dim_t wx, const dim_t wy,
                        const dim_t sx, const dim_t sy, const dim_t px, const dim_t py,
                        const bool is_column);

/* The inverse of ql_unwrap: planes of ox x oy (both at least 1) from windows
   laid out as ql_unwrap lays them, each element the sum of the window
   elements on it; window elements in the padding (px, py at least 0) are
   dropped. */
QL_API ql_err ql_wrap(ql_array *out, const ql_array in, const dim_t ox, const dim_t oy,
                      const dim_t wx, const dim_t wy, const dim_t sx, const dim_t sy,
                      const dim_t px, const dim_t py, const bool is_column);
/* Colour spaces of ql_color_space. */
typedef enum QL_ENUM_BASE { QL_GRAY = 0, QL_RGB = 1, QL_HSV = 2, QL_YCbCr = 3 } ql_cspace_t;

/* Broadcast standards of the Y'CbCr conversions (their Kb, Kr). */
typedef enum QL_ENUM_BASE {
    QL_YCC_601 = 601,  /* Kb 0.114, Kr 0.299 */
    QL_YCC_709 = 709,  /* Kb 0.0722, Kr 0.2126 */
    QL_YCC_2020 = 2020 /* Kb 0.0593, Kr 0.2627 */
} ql_ycc_std;

/* grey = r R + g G + b B of the three planes of an image (dims (d0, d1, 3,
   d3)): f64 for f64 input, f32 for f32, s32, u32, u8, s16 and u16. */
QL_API ql_err ql_rgb2gray(ql_array *out, const ql_array in, const float r, const float g,
                          const float b);
/* Three planes r grey, g grey, b grey of every two-dimensional slice, in f32
   (f64 for f64 input), the slices following each other along dimension 3;
   with r, g and b all exactly 1, the input repeated three times along
   dimension 2 in its own type. */
QL_API ql_err ql_gray2rgb(ql_array *out, const ql_array in, const float r, const float g,
                          const float b);

/* RGB on a 0 to 1 scale to Y' (16 to 235), Cb, Cr (16 to 240) and back, f32
   and f64, at least three dimensions; the result has three planes. A
   standard other than 709 and 2020 uses 601. The coefficients come from
   Kb and Kr in single precision (Kg = 1 - Kb - Kr, Kb - 1, Kr - 1 and the
   coefficients of Y'CbCr to RGB rounded to single precision too), also for
   f64, whose products and sums take them in double precision: f64 results
   are as close as those coefficients allow, not as double precision would
   (white gives Y' and Cr up to 1e-5 from 235 and 128 under 601 and 2020,
   Cr 127.999994 under 601). */

/* RGB images (planes along dimension 2) to Y'CbCr under the standard; in must be f32 or f64
   (else QL_ERR_UNSUPPORTED_TYPE) with at least three dimensions (QL_ERR_INVALID_ARGUMENT). */
QL_API ql_err ql_rgb2ycbcr(ql_array *out, const ql_array in, const ql_ycc_std standard);
/* Y'CbCr images (planes along dimension 2) back to RGB under the standard; in must be f32 or f64
   (else QL_ERR_UNSUPPORTED_TYPE) with at least three dimensions (QL_ERR_INVALID_ARGUMENT). */
QL_API ql_err ql_ycbcr2rgb(ql_array *out, const ql_array in, const ql_ycc_std standard);

/* HSV (hue a fraction of a full turn) to RGB and back, f32 and f64, at
   least three planes along dimension 2 (QL_ERR_INVALID_ARGUMENT for fewer).
   Planes 0 to 2 are converted; the result has the input's extents, and its
   planes from 3 on (the alpha plane of an RGBA image) are the input's, as
   they were. */

/* HSV images (planes 0 to 2 along dimension 2) to RGB; in must be f32 or f64 (else
   QL_ERR_UNSUPPORTED_TYPE) with at least three planes (QL_ERR_INVALID_ARGUMENT); plane 3 on are
   copied unchanged. */
QL_API ql_err ql_hsv2rgb(ql_array *out, const ql_array in);
/* RGB images (planes 0 to 2 along dimension 2) to HSV; in must be f32 or f64 (else
   QL_ERR_UNSUPPORTED_TYPE) with at least three planes (QL_ERR_INVALID_ARGUMENT); plane 3 on are
   copied unchanged. */
QL_API ql_err ql_rgb2hsv(ql_array *out, const ql_array in);

/* The conversion from one colour space to another in one step: RGB to grey
   as ql_rgb2gray with the weights 0.2126 R + 0.7152 G + 0.0722 B, grey to
   RGB as ql_gray2rgb with the weights 1, 1, 1 (the grey image repeated in
   its own type), RGB and HSV, RGB and Y'CbCr 601; equal spaces give a new
   handle sharing the input's data, pairs that would need two steps
   QL_ERR_NOT_SUPPORTED. A conversion from RGB, HSV or Y'CbCr needs three
   planes along dimension 2 (QL_ERR_INVALID_ARGUMENT, saying so, for an
   image of fewer). */
QL_API ql_err ql_color_space(ql_array *out, const ql_array in, const ql_cspace_t to,
                             const ql_cspace_t from);

/* The counts of every d0 x d1 slice of in (dims 2 and 3 a stack) in nbins
   (1 to 4000) equal bins between minval and maxval, taken as single-precision
   values: a u32 array of nbins x 1 x d2 x d3. Values below the range and NaN
   count in bin 0, values at or above its end in the last bin. Every real
   type but complex; double input bins in double. */
QL_API ql_err ql_histogram(ql_array *out, const ql_array in, const unsigned nbins,
                           const double minval, const double maxval);
/* in with every value v replaced by its place in the normalised cumulative
   histogram hist (a u32 column of n counts, one bin per value from 0):
   (cdf[v] - cdf[0]) (n - 1) / (cdf[n - 1] - cdf[0]) of the cumulative
   counts in single precision, computed in double precision and rounded to
   single precision once (the top of the histogram gives n - 1 itself),
   converted to in's type (toward zero for integers). A constant cumulative
   histogram leaves in unchanged. Not for b8 and complex images. */
QL_API ql_err ql_hist_equal(ql_array *out, const ql_array in, const ql_array hist);

/* Measures of ql_match_template (NCC, ZNCC and SHD are refused). */
typedef enum QL_ENUM_BASE {
    QL_SAD = 0,  /* sum of absolute differences */
    QL_ZSAD = 1, /* the same of zero-mean values */
    QL_LSAD = 2, /* the same with the template scaled to the window's mean */
    QL_SSD = 3,  /* sum of squared differences */
    QL_ZSSD = 4,
    QL_LSSD = 5,
    QL_NCC = 6,
    QL_ZNCC = 7,
    QL_SHD = 8
} ql_match_type;

/* The map of every d0 x d1 slice of search_img (at least two dimensions):
   element (x, y) is the measure between the template (exactly two
   dimensions, the same type) and the window whose top-left element is (x,
   y), window elements beyond the image counting as 0. LSAD and LSSD scale
   the template by the window's sum over the template's, each summed with
   compensation (exactly for integers) in the same way, so that a window
   equal to the template scores exactly 0 (as an all-zero window does); they
   compare a template whose mean is 0 (an all-zero one) unscaled, as SAD and
   SSD do, so that its map is finite. f64 for f64 input,
   f32 for f32, b8, u8, s16, u16, s32 and u32. */
QL_API ql_err ql_match_template(ql_array *out, const ql_array search_img,
                                const ql_array template_img, const ql_match_type m_type);

/* Neighbours that join two foreground pixels in ql_regions: the four that
   share an edge, or the eight that share an edge or a corner. */
typedef enum QL_ENUM_BASE { QL_CONNECTIVITY_4 = 4, QL_CONNECTIVITY_8 = 8 } ql_connectivity;

/* The connected components of every d0 x d1 slice of the b8 image in (two or
   three dimensions): background (0) stays 0, and the regions of each slice
   are numbered 1, 2, ... in the order of their first pixel along dimension
   0, then 1. The labels are of type f32, f64, s32, u32, s16 or u16. A slice
   holds at most 32 766 pixels for s16 labels, 65 534 for u16, 16 777 215
   (2^24 - 1) for f32 and 2 147 483 646 (2^31 - 2) for s32, u32 and f64:
   one below the largest count that both the label type and a 32-bit
   signed integer hold exactly, so that the largest label plus one is exact
   too. A larger slice gives QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_regions(ql_array *out, const ql_array in, const ql_connectivity connectivity,
                         const ql_dtype type);

/* How a sliding window reads positions outside an image: as zero, or
   mirrored about the edge element without repeating it (index -k reads k). */
typedef enum { QL_PAD_ZERO = 0, QL_PAD_SYM = 1 } ql_border_type;

/* Grey-level dilation (maximum) and erosion (minimum) of every image of in
   (dims 2 and 3 a batch) by mask, a w x w array (w 2 to 19) of any type
   whose non-zero elements select neighbours: element (i, j) the one at
   offset (i - w / 2, j - w / 2); the pixel itself always counts, and
   positions outside the image read the nearest edge pixel. Floating maxima
   and minima ignore NaN. f32, f64, b8, s32, u32, u8, s16 and u16; the
   output has in's type and dims. */

/* The grey-level dilation (the maximum over the mask's neighbours) of every image of in. in
   needs at least two dimensions and mask exactly two, square, with a side of 2 to 19
   (QL_ERR_INVALID_SIZE); other types give QL_ERR_UNSUPPORTED_TYPE. */
QL_API ql_err ql_dilate(ql_array *out, const ql_array in, const ql_array mask);
/* The grey-level erosion (the minimum over the mask's neighbours) of every image of in; the
   rules and errors of ql_dilate. */
QL_API ql_err ql_erode(ql_array *out, const ql_array in, const ql_array mask);
/* The same over volumes (dims 0 to 2, dim 3 a batch; at least three
   dimensions) with a w x w x w mask, w 2 to 7. */

/* The dilation of every volume of in by a cubic mask; in needs at least three dimensions and
   mask exactly three, a cube with a side of 2 to 7 (QL_ERR_INVALID_SIZE); other types give
   QL_ERR_UNSUPPORTED_TYPE. */
QL_API ql_err ql_dilate3(ql_array *out, const ql_array in, const ql_array mask);
/* The erosion of every volume of in by a cubic mask; the rules and errors of ql_dilate3. */
QL_API ql_err ql_erode3(ql_array *out, const ql_array in, const ql_array mask);

/* Every pixel of every image of in (dims 2 and 3 a batch) replaced by the
   median of its window of wind_length x wind_width pixels (equal, odd, at
   most 15; a 1 x 1 window returns a handle sharing in's data). Positions
   outside the image read zero (QL_PAD_ZERO) or mirror about the edge element
   (QL_PAD_SYM), clamped into images narrower than the window. Floating
   values rank NaN above every number. f32, f64, b8, s32, u32, u8, s16 and
   u16. */
QL_API ql_err ql_medfilt(ql_array *out, const ql_array in, const dim_t wind_length,
                         const dim_t wind_width, const ql_border_type edge_pad);
/* The minimum (erosion) and maximum (dilation) over square windows of 2 to
   19 pixels (the mask rules of ql_erode and ql_dilate: an even side w
   covers offsets -w / 2 to w / 2 - 1; positions outside read the nearest
   edge pixel). edge_pad must be QL_PAD_ZERO. */

/* The minimum over the wind_length x wind_width window of every pixel. The sides must be equal
   and positive and edge_pad QL_PAD_ZERO (else QL_ERR_INVALID_ARGUMENT), in at least
   two-dimensional (QL_ERR_INVALID_SIZE); the window and type rules of ql_erode follow. */
QL_API ql_err ql_minfilt(ql_array *out, const ql_array in, const dim_t wind_length,
                         const dim_t wind_width, const ql_border_type edge_pad);
/* The maximum over the wind_length x wind_width window of every pixel; the rules and errors of
   ql_minfilt, the dilation in place of the erosion. */
QL_API ql_err ql_maxfilt(ql_array *out, const ql_array in, const dim_t wind_length,
                         const dim_t wind_width, const ql_border_type edge_pad);

/* The first derivatives of every image of in (dims 2 and 3 a batch): grad0
   along dim 0 and grad1 along dim 1, both of in's dims and type. Inside an
   image half the difference of the two neighbours, on the first and last
   index the one-sided difference, 0 along an extent of 1; complex values
   part by part. f32, c32, f64 and c64; 203 for an empty input, 204 for
   other types; neither output is written on failure. The first output is
   along dim 0, later minus earlier, unlike ql_sobel_operator, whose first
   output dx is along dim 1 with the opposite sign. */
QL_API ql_err ql_gradient(ql_array *grad0, ql_array *grad1, const ql_array in);

/* The 3 x 3 Sobel derivatives of every image of img (at least two
   dimensions; dims 2 and 3 a batch), zero outside the image, formed in
   single precision: dx across dim 1 and dy across dim 0, each the earlier
   neighbours minus the later ones (weights 1, 2, 1). s32 for b8, u8, s16,
   u16, s32 and u32 images (truncated toward zero, limited to the s32
   range), f32 and f64 for their own type. 202 for a ker_size other than 3,
   203 for fewer than two dimensions, 204 for other types. So dx, the first
   output, is along dim 1 (ql_gradient's second output) and has the sign
   opposite to the usual Sobel derivative, which takes later minus earlier:
   on an image that grows along dim 1, dx is negative; negate it for the
   usual sign. */
QL_API ql_err ql_sobel_operator(ql_array *dx, ql_array *dy, const ql_array img,
                                const unsigned ker_size);

/* The summed-area table of every two-dimensional slice of in (at least two
   dimensions): out(i, j) is the sum of in(p, q) over p <= i, q <= j, in s32
   for b8, s16 and s32 input, u32 for u8, u16 and u32, and in the input's
   type for f32, f64, s64 and u64. 202 for fewer than two dimensions, 204
   for complex input. */
QL_API ql_err ql_sat(ql_array *out, const ql_array in);

/* A normalised rows x cols Gaussian filter in f32: element (i, j) is
   exp(-((i - ci) / sr)^2 / 2 - ((j - cj) / sc)^2 / 2) over the sum of all,
   the centres ci = (rows - 1) / 2 and cj = (cols - 1) / 2, the spreads
   sigma_r and sigma_c, or 0.25 rows and 0.25 cols where those are not above
   0. 202 for rows or cols below 1. */
QL_API ql_err ql_gaussian_kernel(ql_array *out, const int rows, const int cols,
                                 const double sigma_r, const double sigma_c);

/* The difference of two smoothings of every plane of in (two or three
   dimensions) by the square Gaussian filters of extents 2 radius + 1 with
   default spreads, zero outside the image: the first minus the second, in
   f64 for f64 input and f32 for b8, u8, s16, u16, s32, u32 and f32. 202
   for other dimension counts or a negative radius, 204 for other types,
   301 for a radius above 8. */
QL_API ql_err ql_dog(ql_array *out, const ql_array in, const int radius1, const int radius2);
/* The bilateral filter of every plane of in (each index of dims 2 and 3,
   colour channels included) on its own: each pixel becomes the weighted mean
   of its (2r + 1) x (2r + 1) window, r = max(1, trunc(1.5 spatial_sigma)),
   positions outside the image reading the nearest edge pixel, each weight
   exp(-(dx^2 + dy^2) / (2 spatial_sigma^2)) exp(-dv^2 / (2 chromatic_sigma^2))
   with dv the difference of value from the pixel's own. isColor changes
   nothing (the planes are filtered alone either way). f32 and f64 give
   their own type; b8, s32, u32, u8, s16 and u16 give f32. Codes: 202 for a
   sigma that is not above zero (or NaN), and for a spatial sigma whose window
   exceeds a block's 48 KiB of shared memory (radius 35 and up for f32
   results, 24 and up for f64); 203 for fewer than two dimensions; 204 for c32, c64, s64 and u64. */
QL_API ql_err ql_bilateral(ql_array *out, const ql_array in, const float spatial_sigma,
                           const float chromatic_sigma, const bool isColor);

/* The mean-shift filter: each pixel's colour moves, at most iter times (and
   at most 100 times, whatever iter asks for), to
   the mean of the colours in its (2r + 1) x (2r + 1) window (r = max(1,
   trunc(1.5 min(s_sigma, 11.5))), positions outside reading the nearest edge
   pixel) whose squared distance from it is at most c_sigma^2. It stops early
   when none is that near (the colour stays), or after a move when |sx -
   mx| + |sy - my| + d is at most 1: sx and sy are the sums of the window
   offsets (-r to r along dimensions 0 and 1) of the n colours taken, mx =
   trunc(sx / n + 0.5) and my = trunc(sy / n + 0.5) their rounded means,
   and d the squared distance the colour moved; the offset term keeps a
   pixel whose near colours lie to one side walking however little its
   colour moves. The window stays centred on the pixel. With is_color the three
   planes of dim 2 are one colour (dim 2 must be 3) and dim 3 the batch;
   without it every plane of dims 2 and 3 is filtered alone. The arithmetic is
   single precision; integer results are truncated toward zero. Every real
   type, the output of in's type and dims. Codes: 202 for s_sigma or c_sigma
   below zero or NaN, and for iter 0; 203 for fewer than two dimensions, or a
   colour image whose dim 2 is not 3; 204 for c32 and c64. */
QL_API ql_err ql_mean_shift(ql_array *out, const ql_array in, const float s_sigma,
                            const float c_sigma, const unsigned iter, const bool is_color);

#ifdef __cplusplus
}
#endif

#endif
