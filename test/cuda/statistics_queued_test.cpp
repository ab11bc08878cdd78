// The variances and standard deviations along a dimension decide the rescue
// of their overflowing lines on the device: in the stand-in's asynchronous
// mode a call on a pending expression returns with its launches still
// queued, and once they run its values are those of the synchronous call on
// the evaluated expression, lines taken again included.
#if __has_include(<cudahost/control.hpp>)
#include "array_test_util.hpp"

#include <arith.hpp>
#include <array/statistics.hpp>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace arraytest;
using cuda::Array;

namespace {

class StatisticsQueued : public CudaArrayTest {};

// f32 lines along dim of a 300 x 40 array, as x * y: small integers, and
// line 3 alternating 3e38 and -3e38 (its deviations overflow: the standard
// deviation 3e38, the variance beyond f32), line 5 3e38 and 0 (its squares
// overflow: 1.5e38), line 7 with an infinity (NaN).
TEST_F(StatisticsQueued, TheVariancesOfAnExpressionReadNothingOnTheHost) {
    const ql::dim4 dims = d4(300, 40);
    const QueuedExecution modes;
    using Statistic = std::function<Array<float>(const Array<float> &, int)>;
    const struct {
        const char *what;
        Statistic fn;
    } statistics[] = {
        {"var", [](const Array<float> &in,
                   int dim) { return cuda::stats::variance<float>(in, true, dim); }},
        {"sample var", [](const Array<float> &in,
                          int dim) { return cuda::stats::variance<float>(in, false, dim); }},
        {"stdev",
         [](const Array<float> &in, int dim) { return cuda::stats::stdev<float>(in, dim); }},
    };
    for (int dim = 0; dim < 2; ++dim) {
        for (const bool overflow : {false, true}) {
            std::vector<float> a(size_t(dims.elements())), b(a.size());
            for (dim_t i = 0; i < dims.elements(); ++i) {
                const dim_t line = dim == 0 ? i / dims[0] : i % dims[0];
                const dim_t at = dim == 0 ? i % dims[0] : i / dims[0];
                a[size_t(i)] = float(int((i * 7 + 1) % 9) - 4);
                b[size_t(i)] = float(int((i * 7 + 2) % 9) - 4);
                if (!overflow) continue;
                if (line == 3) a[size_t(i)] = at % 2 ? 3e38f : -3e38f, b[size_t(i)] = 1;
                if (line == 5) a[size_t(i)] = at % 2 ? 3e38f : 0, b[size_t(i)] = 1;
                if (line == 7 && at == 11) a[size_t(i)] = INFINITY, b[size_t(i)] = 1;
            }
            const Array<float> x = cuda::arrayFromHostData<float>(dims, a.data());
            const Array<float> y = cuda::arrayFromHostData<float>(dims, b.data());
            for (const auto &s : statistics) {
                SCOPED_TRACE(std::string(s.what) + " along " + std::to_string(dim) +
                             (overflow ? ", lines overflowing" : ", finite"));
                const Array<float> pending = cuda::binaryOp<float, float, ql_mul_t>(x, y, dims);
                Array<float> evaluated = cuda::binaryOp<float, float, ql_mul_t>(x, y, dims);
                evaluated.eval();
                const std::vector<float> want = hostValues(s.fn(evaluated, dim));
                if (overflow) {
                    EXPECT_TRUE(std::isnan(want[7]));
                    if (std::string(s.what) == "stdev") {
                        EXPECT_FLOAT_EQ(3e38f, want[3]);
                        EXPECT_FLOAT_EQ(1.5e38f, want[5]);
                    }
                }

                modes.queue();
                const Array<float> got = s.fn(pending, dim);
                EXPECT_GT(cudahost::queuedWork(0), 0u);
                cudaDeviceSynchronize();
                modes.restore();
                EXPECT_FALSE(pending.isEvaluated());
                EXPECT_TRUE(sameValues(want, hostValues(got)));
            }
        }
    }
}

}  // namespace
#endif
