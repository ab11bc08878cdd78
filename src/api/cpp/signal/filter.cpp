// The FFT-convolution, filter and interpolation functions of the class
// interface: each calls one entry point, or chooses one by the arrays'
// ranks.
#include <quelor.h>

#include "../error.hpp"

#include <algorithm>

namespace ql {

// Passes the handles of its arguments to the C entry points, throws if a call reports an error,
// and otherwise returns an array built on the new handle. The mode, method and off-grid value go
// through unchanged, and the only decision made here is the rank dispatch in fftConvolve.
array fftConvolve1(const array &signal, const array &filter, const ql_conv_mode mode) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_fft_convolve1(&out, signal.get(), filter.get(), mode));
    return array(out);
}

array fftConvolve2(const array &signal, const array &filter, const ql_conv_mode mode) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_fft_convolve2(&out, signal.get(), filter.get(), mode));
    return array(out);
}

array fftConvolve3(const array &signal, const array &filter, const ql_conv_mode mode) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_fft_convolve3(&out, signal.get(), filter.get(), mode));
    return array(out);
}

array fftConvolve(const array &signal, const array &filter, const ql_conv_mode mode) {
    // The smaller rank decides, so a 2-dimensional signal with a 1-dimensional filter goes to
    // fftConvolve1, and swapping the two ranks changes nothing.
    const unsigned rank = std::min(signal.numdims(), filter.numdims());
    if (rank == 1) return fftConvolve1(signal, filter, mode);
    if (rank == 2) return fftConvolve2(signal, filter, mode);
    // Takes every rank not matched above, not just 3.
    return fftConvolve3(signal, filter, mode);
}

array fir(const array &b, const array &x) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_fir(&out, b.get(), x.get()));
    return array(out);
}

// The order is b, a, x, all of one type, so the compiler would not notice swapped arguments.
array iir(const array &b, const array &a, const array &x) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_iir(&out, b.get(), a.get(), x.get()));
    return array(out);
}

array approx1(const array &in, const array &pos, const ql_interp_type method,
              const float off_grid) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_approx1(&out, in.get(), pos.get(), method, off_grid));
    return array(out);
}

array approx2(const array &in, const array &pos0, const array &pos1, const ql_interp_type method,
              const float off_grid) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_approx2(&out, in.get(), pos0.get(), pos1.get(), method, off_grid));
    return array(out);
}

}  // namespace ql
