// Times a full 2D convolution of a random image against the equivalent
// separable convolution and checks that both give the same result.
// Argument: [device].
#include <quelor.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The functions handed to ql::timeit take no arguments: their arrays live
// here.
ql::array img, dx, spread, kernel, full_out, dsep_out;

void full_convolution() { full_out = ql::convolve2(img, kernel, QL_CONV_DEFAULT, QL_CONV_AUTO); }

void separable_convolution() { dsep_out = ql::convolve(dx, spread, img, QL_CONV_DEFAULT); }

bool results_differ(const ql::array &a, const ql::array &b) {
    const double difference = ql::max<float>(ql::abs(a - b));
    return difference > 1e-6;
}

}  // namespace

int main(int argc, char **argv) {
    const int device = argc > 1 ? std::atoi(argv[1]) : 0;
    try {
        ql::setDevice(device);
        ql::info();

        img = ql::randu(640, 480, f32);
        const float dxv[5] = {1.0f / 12, -2.0f / 3, 0, 2.0f / 3, -1.0f / 12};
        const float spreadv[5] = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
        dx = ql::array(5, 1, dxv, qlHost);
        spread = ql::array(1, 5, spreadv, qlHost);
        // The outer product dx * spread, kernel(i, j) = dx(i) * spread(j), as
        // an element-wise product of the two filters spread over 5 x 5: the
        // same single rounding as the matrix product of a 5 x 1 and a 1 x 5
        // matrix, and within reach of a library without matrix products.
        kernel = ql::tile(dx, 1, 5, 1, 1) * ql::tile(spread, 5, 1, 1, 1);

        std::printf("full 2D convolution:         %.5f seconds\n", ql::timeit(full_convolution));
        std::printf("separable, device pointers:  %.5f seconds\n",
                    ql::timeit(separable_convolution));

        if (results_differ(full_out, dsep_out)) throw ql::exception("full != dsep");
    } catch (const ql::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        // A failure, the disagreement included, is not a success.
        return 1;
    }
    return 0;
}
