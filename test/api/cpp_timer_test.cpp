// ql::timer and ql::timeit.
#include "cpp_test_util.hpp"

namespace {

TEST(CppTimer, StopMeasuresTheDistanceEitherWay) {
    ql::timer ahead = ql::timer::start();
    ahead.counter += 2000000000LL;  // two seconds in the future
    const double t = ql::timer::stop(ahead);
    EXPECT_GT(t, 1.9);
    EXPECT_LT(t, 2.1);
    const ql::timer last = ql::timer::start();
    EXPECT_GE(ql::timer::stop(), 0.0);
    EXPECT_LT(ql::timer::stop(last), 1.0);
}

int calls = 0;
void countCall() { ++calls; }

// A cheap function runs three single times and then batches filling about
// one second; the result is the best time per call.
TEST(CppTimer, TimeitRunsBatchesAndReturnsTheBestTime) {
    calls = 0;
    const double best = ql::timeit(countCall);
    EXPECT_GT(best, 0.0);
    EXPECT_LT(best, 1e-3);
    EXPECT_GT(calls, 3);
}

}  // namespace
