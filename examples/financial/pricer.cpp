// Prices European call and put options with the Black-Scholes formula and
// reports the mean time of one pricing of the whole input as it grows from
// 200,000 to 2,000,000 options. Arguments: [device [sizes]]; sizes is how
// many of the ten input sizes to time, from the smallest on (all ten when it
// is missing or not in 1 to 10), so that a short run shows the same work.
#include "black_scholes.hpp"

#include <quelor.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    const int device = argc > 1 ? std::atoi(argv[1]) : 0;
    int sizes = argc > 2 ? std::atoi(argv[2]) : 10;
    if (sizes < 1 || sizes > 10) sizes = 10;
    try {
        ql::setDevice(device);
        ql::info();
        std::printf("** Quelor Black-Scholes Example **\n**          by Veltrane         **\n\n");

        const pricer::OptionTable table = pricer::optionTable();
        const dim_t rows = static_cast<dim_t>(table.rows());
        const ql::array S(rows, 1, table.S.data(), qlHost);
        const ql::array X(rows, 1, table.X.data(), qlHost);
        const ql::array R(rows, 1, table.R.data(), qlHost);
        const ql::array V(rows, 1, table.V.data(), qlHost);
        const ql::array T(rows, 1, table.T.data(), qlHost);
        ql::array s = S, x = X, r = R, v = V, t = T;
        ql::array C, P;

        pricer::price_options(C, P, s, x, r, v, t);
        C.eval();
        P.eval();
        std::printf("Warming up done\n");
        ql::sync(-1);

        for (unsigned n = 50; n <= 50u * sizes; n += 50) {
            s = ql::tile(S, n, 1, 1, 1);
            x = ql::tile(X, n, 1, 1, 1);
            r = ql::tile(R, n, 1, 1, 1);
            v = ql::tile(V, n, 1, 1, 1);
            t = ql::tile(T, n, 1, 1, 1);
            std::printf("Input Data Size = %d x %d\n", static_cast<int>(x.dims(0)),
                        static_cast<int>(x.dims(1)));

            ql::sync(-1);
            ql::timer::start();
            for (int i = 0; i < 100; ++i) {
                pricer::price_options(C, P, s, x, r, v, t);
                C.eval();
                P.eval();
            }
            ql::sync(-1);
            const double elapsed = ql::timer::stop();
            std::printf("Mean GPU Time = %0.6fms\n\n\n", elapsed * 1000 / 100);
        }
    } catch (const ql::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        throw;
    }
    return 0;
}
