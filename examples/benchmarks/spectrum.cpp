// Times 2D FFTs of random square arrays from 128 x 128 to 4096 x 4096 and
// reports the rate in Gflops. Argument: [device].
#include <quelor.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The input of fft_once, which ql::timeit calls without arguments.
ql::array A;

void fft_once() {
    const ql::array B = ql::fft2(A, 0, 0);
    B.eval();
}

}  // namespace

int main(int argc, char **argv) {
    const int device = argc > 1 ? std::atoi(argv[1]) : 0;
    try {
        ql::setDevice(device);
        ql::info();
        std::printf("Benchmark N-by-N 2D fft\n");
        for (int i = 7; i <= 12; ++i) {
            const int N = 1 << i;
            std::printf("%4d x %4d: ", N, N);
            std::fflush(stdout);
            A = ql::randu(N, N, f32);
            double t = ql::timeit(fft_once);
            // The clock's resolution is a nanosecond: a shorter best time
            // says no more than that, and must not divide by zero.
            if (t < 1e-9) t = 1e-9;
            std::printf(" %4.0f Gflops\n", N * 10.0 * N * i / (t * 1e9));
            std::fflush(stdout);
        }
    } catch (const ql::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        // A failure is not a success.
        return 1;
    }
    return 0;
}
