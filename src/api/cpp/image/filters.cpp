// The morphology, window, smoothing and derivative filters of the class
// interface.
#include <quelor.h>

#include "../error.hpp"

namespace ql {

namespace {

// Turns filter calls that fill raw handles into functions that return arrays or set them by
// reference. Filters with one result go through adopt, which throws on an error code before an
// array is built and otherwise lets the array own the handle. grad and the first sobel receive two
// handles from one call and so do without adopt; the second sobel builds on the first and merges
// both derivatives into one magnitude.
template <typename Call>
array adopt(Call &&call) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(call(&out));
    return array(out);
}

}  // namespace

array dilate(const array &in, const array &mask) {
    return adopt([&](ql_array *out) { return ql_dilate(out, in.get(), mask.get()); });
}

array erode(const array &in, const array &mask) {
    return adopt([&](ql_array *out) { return ql_erode(out, in.get(), mask.get()); });
}

array dilate3(const array &in, const array &mask) {
    return adopt([&](ql_array *out) { return ql_dilate3(out, in.get(), mask.get()); });
}

array erode3(const array &in, const array &mask) {
    return adopt([&](ql_array *out) { return ql_erode3(out, in.get(), mask.get()); });
}

// wind_length and wind_width share a type, so their order must be kept down to ql_medfilt; the
// same holds for minfilt and maxfilt.
array medfilt(const array &in, const dim_t wind_length, const dim_t wind_width,
              const ql_border_type edge_pad) {
    return adopt([&](ql_array *out) {
        return ql_medfilt(out, in.get(), wind_length, wind_width, edge_pad);
    });
}

array minfilt(const array &in, const dim_t wind_length, const dim_t wind_width,
              const ql_border_type edge_pad) {
    return adopt([&](ql_array *out) {
        return ql_minfilt(out, in.get(), wind_length, wind_width, edge_pad);
    });
}

array maxfilt(const array &in, const dim_t wind_length, const dim_t wind_width,
              const ql_border_type edge_pad) {
    return adopt([&](ql_array *out) {
        return ql_maxfilt(out, in.get(), wind_length, wind_width, edge_pad);
    });
}

array sat(const array &in) {
    return adopt([&](ql_array *out) { return ql_sat(out, in.get()); });
}

array gaussianKernel(const int rows, const int cols, const double sig_r, const double sig_c) {
    return adopt([&](ql_array *out) { return ql_gaussian_kernel(out, rows, cols, sig_r, sig_c); });
}

array gaussiankernel(const int rows, const int cols, const double sig_r, const double sig_c) {
    return gaussianKernel(rows, cols, sig_r, sig_c);
}

array dog(const array &in, const int radius1, const int radius2) {
    return adopt([&](ql_array *out) { return ql_dog(out, in.get(), radius1, radius2); });
}

void grad(array &dx, array &dy, const array &in) {
    ql_array first = nullptr, second = nullptr;
    QL_THROW_ON_ERR(ql_gradient(&first, &second, in.get()));
    // The outputs change only after the call has succeeded, so an error code leaves dx and dy as
    // they were, and in may be the same array as one of them.
    dx = array(first);
    dy = array(second);
}

void sobel(array &dx, array &dy, const array &img, const unsigned ker_size) {
    ql_array first = nullptr, second = nullptr;
    QL_THROW_ON_ERR(ql_sobel_operator(&first, &second, img.get(), ker_size));
    dx = array(first);
    dy = array(second);
}

array sobel(const array &img, const unsigned ker_size, const bool isFast) {
    array dx, dy;
    sobel(dx, dy, img, ker_size);
    // The fast form is the sum of absolute values and needs no square root; the other is the
    // Euclidean length. Derivatives 3 and 4 give 7 here and 5 below.
    if (isFast) {
        const array ady = abs(dy);
        const array adx = abs(dx);
        return adx + ady;
    }
    const array dy2 = dy * dy;
    const array dx2 = dx * dx;
    return sqrt(dx2 + dy2);
}

}  // namespace ql
