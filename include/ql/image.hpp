// The image-processing functions of the class interface: each calls its
// entry point of ql/image.h and throws ql::exception on a failure; resize
// with scale factors works out the lengths first.
#pragma once

#include <ql/array.hpp>
#include <ql/defines.h>
#include <ql/image.h>

namespace ql {

QL_API array resize(const array &in, const dim_t odim0, const dim_t odim1,
                    const ql_interp_type method = QL_INTERP_NEAREST);
// Lengths from the scales: each extent times its scale in single precision,
// truncated toward zero (a length below 1 is refused).
QL_API array resize(const float scale, const array &in,
                    const ql_interp_type method = QL_INTERP_NEAREST);
QL_API array resize(const float scale0, const float scale1, const array &in,
                    const ql_interp_type method = QL_INTERP_NEAREST);

QL_API array rotate(const array &in, const float theta, const bool crop = true,
                    const ql_interp_type method = QL_INTERP_NEAREST);

QL_API array transform(const array &in, const array &transform, const dim_t odim0 = 0,
                       const dim_t odim1 = 0, const ql_interp_type method = QL_INTERP_NEAREST,
                       const bool inverse = true);

// The transforms with one built matrix (ql_translate, ql_scale, ql_skew);
// odim0 and odim1 of 0 keep the input's extents. translate's output (x, y)
// reads the input at (x + trans0, y + trans1): the picture's content moves
// by (-trans0, -trans1). scale with an extent of 0 gives each extent d as
// d / (1 / s) in single precision, truncated toward zero, so where d s is a
// whole number the extent can be one less than it: at 0.9, 0.45, 1.75 and
// 1.8 for most such extents, at 0.95 for some (1080 x 1920 at 0.9 gives
// 971 x 1727, where resize(0.9f, ...) gives 972 x 1728). skew takes the
// inverse flag before the method (ql_skew takes them the other way round);
// with it (the default) output (x, y) reads the position whose skew is
// (x, y).
QL_API array translate(const array &in, const float trans0, const float trans1,
                       const dim_t odim0 = 0, const dim_t odim1 = 0,
                       const ql_interp_type method = QL_INTERP_NEAREST);
QL_API array scale(const array &in, const float scale0, const float scale1, const dim_t odim0 = 0,
                   const dim_t odim1 = 0, const ql_interp_type method = QL_INTERP_NEAREST);
QL_API array skew(const array &in, const float skew0, const float skew1, const dim_t odim0 = 0,
                  const dim_t odim1 = 0, const bool inverse = true,
                  const ql_interp_type method = QL_INTERP_NEAREST);

QL_API array transformCoordinates(const array &tf, const float d0, const float d1);

QL_API array unwrap(const array &in, const dim_t wx, const dim_t wy, const dim_t sx, const dim_t sy,
                    const dim_t px = 0, const dim_t py = 0, const bool is_column = true);

QL_API array wrap(const array &in, const dim_t ox, const dim_t oy, const dim_t wx, const dim_t wy,
                  const dim_t sx, const dim_t sy, const dim_t px = 0, const dim_t py = 0,
                  const bool is_column = true);

// Colour spaces: the target space comes before the source space.
QL_API array colorSpace(const array &image, const ql_cspace_t to, const ql_cspace_t from);
QL_API array colorspace(const array &image, const ql_cspace_t to, const ql_cspace_t from);
QL_API array hsv2rgb(const array &in);
QL_API array rgb2hsv(const array &in);
QL_API array rgb2gray(const array &in, const float rPercent = 0.2126f,
                      const float gPercent = 0.7152f, const float bPercent = 0.0722f);
QL_API array gray2rgb(const array &in, const float rFactor = 1.0f, const float gFactor = 1.0f,
                      const float bFactor = 1.0f);
QL_API array rgb2ycbcr(const array &in, const ql_ycc_std standard = QL_YCC_601);
QL_API array ycbcr2rgb(const array &in, const ql_ycc_std standard = QL_YCC_601);

// Histograms: with only a bin count, between the input's smallest and
// largest values.
QL_API array histogram(const array &in, const unsigned nbins, const double minval,
                       const double maxval);
QL_API array histogram(const array &in, const unsigned nbins);
QL_API array histEqual(const array &in, const array &hist);
QL_API array histequal(const array &in, const array &hist);

// The template-matching map of every slice of searchImg.
QL_API array matchTemplate(const array &searchImg, const array &templateImg,
                           const ql_match_type mType = QL_SAD);

// The connected components of every slice of the b8 image in, labelled in
// the element type type.
QL_API array regions(const array &in, const ql_connectivity connectivity = QL_CONNECTIVITY_4,
                     const ql_dtype type = f32);

// Morphology and the window filters (see ql/image.h for the rules).
QL_API array dilate(const array &in, const array &mask);
QL_API array erode(const array &in, const array &mask);
QL_API array dilate3(const array &in, const array &mask);
QL_API array erode3(const array &in, const array &mask);
QL_API array medfilt(const array &in, const dim_t wind_length = 3, const dim_t wind_width = 3,
                     const ql_border_type edge_pad = QL_PAD_ZERO);
QL_API array minfilt(const array &in, const dim_t wind_length = 3, const dim_t wind_width = 3,
                     const ql_border_type edge_pad = QL_PAD_ZERO);
QL_API array maxfilt(const array &in, const dim_t wind_length = 3, const dim_t wind_width = 3,
                     const ql_border_type edge_pad = QL_PAD_ZERO);

// The summed-area table, Gaussian filters and the difference of Gaussians.
QL_API array sat(const array &in);
QL_API array gaussianKernel(const int rows, const int cols, const double sig_r = 0,
                            const double sig_c = 0);
QL_API array gaussiankernel(const int rows, const int cols, const double sig_r = 0,
                            const double sig_c = 0);
QL_API array dog(const array &in, const int radius1, const int radius2);

// The derivatives: dx along dim 0 and dy along dim 1 (ql_gradient); the
// Sobel derivatives into dx and dy (ql_sobel_operator), or their magnitude,
// |dx| + |dy| when isFast, else sqrt(dx^2 + dy^2).
QL_API void grad(array &dx, array &dy, const array &in);
QL_API void sobel(array &dx, array &dy, const array &img, const unsigned ker_size = 3);
QL_API array sobel(const array &img, const unsigned ker_size = 3, const bool isFast = false);
// The edge-preserving smoothing filters (ql_bilateral, ql_mean_shift).
QL_API array bilateral(const array &in, const float spatial_sigma, const float chromatic_sigma,
                       const bool isColor = false);
QL_API array meanShift(const array &in, const float spatial_sigma, const float chromatic_sigma,
                       const unsigned iter, const bool is_color = false);

}  // namespace ql
