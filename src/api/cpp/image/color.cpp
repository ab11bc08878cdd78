// The colour, histogram, template-matching and region functions of the class
// interface.
#include <quelor.h>

#include "../error.hpp"

namespace ql {

namespace {

// Wraps image calls of the function interface so that they return an array instead of filling a
// handle. The wrappers pass adopt a lambda that supplies the arguments; adopt runs it at once,
// which keeps the reference captures valid, throws on an error code and otherwise gives the new
// handle to an array that owns it. colorspace and histequal just forward to the camel-case
// spelling, and the shorter histogram works out its range before calling the longer one.
template <typename Call>
array adopt(Call &&call) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(call(&out));
    return array(out);
}

}  // namespace

// The target space comes before the source space in both interfaces; they share one type, so a
// swap compiles unnoticed.
array colorSpace(const array &image, const ql_cspace_t to, const ql_cspace_t from) {
    return adopt([&](ql_array *out) { return ql_color_space(out, image.get(), to, from); });
}

array colorspace(const array &image, const ql_cspace_t to, const ql_cspace_t from) {
    return colorSpace(image, to, from);
}

array hsv2rgb(const array &in) {
    return adopt([&](ql_array *out) { return ql_hsv2rgb(out, in.get()); });
}

array rgb2hsv(const array &in) {
    return adopt([&](ql_array *out) { return ql_rgb2hsv(out, in.get()); });
}

array rgb2gray(const array &in, const float rPercent, const float gPercent, const float bPercent) {
    return adopt(
        [&](ql_array *out) { return ql_rgb2gray(out, in.get(), rPercent, gPercent, bPercent); });
}

array gray2rgb(const array &in, const float rFactor, const float gFactor, const float bFactor) {
    return adopt(
        [&](ql_array *out) { return ql_gray2rgb(out, in.get(), rFactor, gFactor, bFactor); });
}

array rgb2ycbcr(const array &in, const ql_ycc_std standard) {
    return adopt([&](ql_array *out) { return ql_rgb2ycbcr(out, in.get(), standard); });
}

array ycbcr2rgb(const array &in, const ql_ycc_std standard) {
    return adopt([&](ql_array *out) { return ql_ycbcr2rgb(out, in.get(), standard); });
}

array histogram(const array &in, const unsigned nbins, const double minval, const double maxval) {
    return adopt([&](ql_array *out) { return ql_histogram(out, in.get(), nbins, minval, maxval); });
}

array histogram(const array &in, const unsigned nbins) {
    // The range is that of the data: for the values 2, 5 and 9 with 7 bins, the longer form gets
    // minval 2 and maxval 9.
    const double maxval = max<double>(in);
    const double minval = min<double>(in);
    return histogram(in, nbins, minval, maxval);
}

array histEqual(const array &in, const array &hist) {
    return adopt([&](ql_array *out) { return ql_hist_equal(out, in.get(), hist.get()); });
}

array histequal(const array &in, const array &hist) { return histEqual(in, hist); }

array matchTemplate(const array &searchImg, const array &templateImg, const ql_match_type mType) {
    return adopt([&](ql_array *out) {
        return ql_match_template(out, searchImg.get(), templateImg.get(), mType);
    });
}

array regions(const array &in, const ql_connectivity connectivity, const ql_dtype type) {
    return adopt([&](ql_array *out) { return ql_regions(out, in.get(), connectivity, type); });
}

}  // namespace ql
