// The image-processing functions of the class interface: each calls its
// entry point of ql/image.h and throws ql::exception on a failure.
#pragma once

#include <ql/array.hpp>
#include <ql/defines.h>
#include <ql/image.h>

namespace ql {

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

}  // namespace ql
