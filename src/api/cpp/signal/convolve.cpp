// The convolution functions of the class interface: each calls one
// convolution entry point, or chooses one by the arrays' ranks.
#include <quelor.h>

#include "../error.hpp"

#include <algorithm>

namespace ql {

array convolve1(const array &signal, const array &filter, const ql_conv_mode mode,
                const ql_conv_domain domain) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_convolve1(&out, signal.get(), filter.get(), mode, domain));
    return array(out);
}

array convolve2(const array &signal, const array &filter, const ql_conv_mode mode,
                const ql_conv_domain domain) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_convolve2(&out, signal.get(), filter.get(), mode, domain));
    return array(out);
}

array convolve3(const array &signal, const array &filter, const ql_conv_mode mode,
                const ql_conv_domain domain) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_convolve3(&out, signal.get(), filter.get(), mode, domain));
    return array(out);
}

// The smaller rank decides, so extra dimensions of the other array do not raise the choice. A
// 100x10 signal with a 5-element filter has ranks 2 and 1 and goes to convolve1.
array convolve(const array &signal, const array &filter, const ql_conv_mode mode,
               const ql_conv_domain domain) {
    const unsigned rank = std::min(signal.numdims(), filter.numdims());
    if (rank == 1) return convolve1(signal, filter, mode, domain);
    if (rank == 2) return convolve2(signal, filter, mode, domain);
    // Takes every rank other than 1 and 2, so two arrays of rank 4 also end here.
    return convolve3(signal, filter, mode, domain);
}

// The separable form: both filters come before the signal, the reverse of the other overloads. The
// third argument, an array instead of a mode, selects it, and there is no domain to choose.
array convolve(const array &col_filter, const array &row_filter, const array &signal,
               const ql_conv_mode mode) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_convolve2_sep(&out, col_filter.get(), row_filter.get(), signal.get(), mode));
    return array(out);
}

// Goes through the rank choice above, so a rank 3 image with a rank 2 kernel uses convolve2.
array filter(const array &image, const array &kernel) {
    return convolve(image, kernel, QL_CONV_DEFAULT, QL_CONV_AUTO);
}

}  // namespace ql
