// The homography fit on the host stand-in. Its launch: a thread per
// candidate, the blocks along grid x, as many as a million candidates and
// more need (grid y and z, which hold at most 65535 blocks, stay 1). The
// grid is read from the launch log of a launch that an injected fault stops
// before it runs: fitting a million candidates on the stand-in takes too
// long. Its results, the medians the transfer errors place and the barriers
// of the least median's and the most inliers' trees: they are checked with
// the threads of each block in index order as well as in random orders.
#include "array_test_util.hpp"
#include "common/most_inliers_cases.hpp"

#include <vision/homography.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace arraytest;
using cuda::Array;

namespace {

class HomographyLaunch : public CudaArrayTest {
  protected:
    // Runs check once with the threads of every block in index order, once
    // in the random order. In index order thread 0 of a block runs to its
    // next barrier before any other thread starts: a barrier missing before
    // a read of another thread's slot then gives that read a slot not yet
    // written, every time, where the random order does so only for some
    // orders and poisons the slot (a NaN median, which any number beats).
    template <typename Check>
    void inEachOrder(Check check) {
        const cudahost::ExecutionConfig saved = cudahost::currentConfig().execution;
        for (const bool random : {false, true}) {
            SCOPED_TRACE(random ? "random order" : "index order");
            cudahost::ExecutionConfig order = saved;
            order.randomOrder = random;
            cudahost::setExecution(order);
            check();
            cudahost::setExecution(saved);
        }
    }

    // Runs check in index order, then in the random orders of seeds 1 to
    // seeds: a tree that reads a slot before its writer's barrier gives a
    // wrong winner in some of them.
    template <typename Check>
    void inSeededOrders(unsigned long long seeds, Check check) {
        const cudahost::ExecutionConfig saved = cudahost::currentConfig().execution;
        for (unsigned long long seed = 0; seed <= seeds; ++seed) {
            SCOPED_TRACE(seed == 0 ? std::string("index order")
                                   : "random order of seed " + std::to_string(seed));
            cudahost::ExecutionConfig order = saved;
            order.randomOrder = seed != 0;
            order.seed = seed;
            cudahost::setExecution(order);
            check();
            cudahost::setExecution(saved);
        }
    }
};

TEST_F(HomographyLaunch, GivesEveryCandidateAThread) {
    for (const unsigned candidates : {40u, 1048560u, 1048577u}) {
        SCOPED_TRACE(candidates);
        Array<float> H = cuda::emptyArray<float>(ql::dim4(9, candidates, 1, 1));
        Array<float> picks = cuda::emptyArray<float>(ql::dim4(4, candidates, 1, 1));
        Array<float> points = cuda::emptyArray<float>(ql::dim4(4, 1, 1, 1));
        cudahost::failNext(cudahost::Fault::Launch, cudaErrorLaunchOutOfResources);
        EXPECT_THROW(cuda::kernel::buildHomographies<float>(H, points, points, points, points,
                                                            picks, candidates, 4),
                     common::QlError);
        const cudahost::LaunchRecord *last = cudahost::lastLaunch();
        ASSERT_NE(nullptr, last);
        EXPECT_EQ(1u, last->grid.y);
        EXPECT_EQ(1u, last->grid.z);
        EXPECT_EQ(1u, last->block.y);
        EXPECT_EQ(1u, last->block.z);
        // The blocks cover every candidate, and the last one holds one.
        EXPECT_GE(uint64_t(last->grid.x) * last->block.x, candidates);
        EXPECT_LT(uint64_t(last->grid.x - 1) * last->block.x, candidates);
    }
}

// Eight exact pairs of a perspective transform, and 40 candidates (two full
// blocks and one with rows past the last), candidate i through pairs i to
// i + 3 (mod 8): every candidate's thread fits it exactly, whatever the
// order in which the threads of a block run.
TEST_F(HomographyLaunch, FitsEveryCandidateWhateverTheThreadOrder) {
    const double h[9] = {1.1, 0.05, 12.0, -0.03, 0.95, -7.0, 1.0e-4, -2.0e-4, 1.0};
    const float px[8] = {3, 180, 20, 170, 90, 40, 130, 100};
    const float py[8] = {5, 10, 160, 190, 60, 120, 30, 140};
    std::vector<float> xs, ys, xd, yd;
    for (int k = 0; k < 8; ++k) {
        const double w = h[6] * px[k] + h[7] * py[k] + h[8];
        xs.push_back(px[k]);
        ys.push_back(py[k]);
        xd.push_back(float((h[0] * px[k] + h[1] * py[k] + h[2]) / w));
        yd.push_back(float((h[3] * px[k] + h[4] * py[k] + h[5]) / w));
    }
    const unsigned candidates = 40;
    std::vector<float> draws;
    for (unsigned i = 0; i < candidates; ++i)
        for (unsigned k = 0; k < 4; ++k) draws.push_back((float((i + k) % 8) + 0.5f) / 8.0f);
    const auto onDevice = [](const std::vector<float> &v, dim_t d0, dim_t d1) {
        return cuda::arrayFromHostData<float>(ql::dim4(d0, d1, 1, 1), v.data());
    };
    const Array<float> xsA = onDevice(xs, 8, 1), ysA = onDevice(ys, 8, 1);
    const Array<float> xdA = onDevice(xd, 8, 1), ydA = onDevice(yd, 8, 1);
    const Array<float> picks = onDevice(draws, 4, candidates);
    inEachOrder([&] {
        Array<double> H = cuda::emptyArray<double>(ql::dim4(9, candidates, 1, 1));
        cuda::kernel::buildHomographies<double>(H, xsA, ysA, xdA, ydA, picks, candidates, 8);
        const std::vector<double> fits = hostValues(H);
        for (unsigned i = 0; i < candidates; ++i) {
            const double *f = fits.data() + 9 * i;
            double worst = 0;
            for (int k = 0; k < 8; ++k) {
                const double w = f[6] * xs[k] + f[7] * ys[k] + f[8];
                worst =
                    std::max(worst, std::hypot((f[0] * xs[k] + f[1] * ys[k] + f[2]) / w - xd[k],
                                               (f[3] * xs[k] + f[4] * ys[k] + f[5]) / w - yd[k]));
            }
            EXPECT_LT(worst, 1e-3) << "candidate " << i;
        }
    });
}

// 300 candidates of five sorted errors each, candidate i's all 10 + i / 100
// but candidate 200's all 1: the first block's tree must carry candidate
// 200 down from the upper half of its slots, the second block's least is
// its first candidate.
TEST_F(HomographyLaunch, LeastMedianFoundInEachBlockWhateverTheThreadOrder) {
    const unsigned candidates = 300, n = 5;
    std::vector<float> errors;
    for (unsigned i = 0; i < candidates; ++i)
        errors.insert(errors.end(), n, i == 200 ? 1.0f : 10.0f + float(i) / 100.0f);
    const Array<float> err =
        cuda::arrayFromHostData<float>(ql::dim4(n, candidates, 1, 1), errors.data());
    inEachOrder([&] {
        Array<float> median = cuda::emptyArray<float>(ql::dim4(2, 1, 1, 1));
        Array<unsigned> best = cuda::emptyArray<unsigned>(ql::dim4(2, 1, 1, 1));
        cuda::kernel::leastMedian(median, best, err, candidates);
        EXPECT_EQ((std::vector<float>{1.0f, 10.0f + float(256) / 100.0f}), hostValues(median));
        EXPECT_EQ((std::vector<unsigned>{200, 256}), hostValues(best));
    });
}

// The RANSAC winner of each block (the cases of common/most_inliers_cases.hpp)
// in index order and in random orders.
TEST_F(HomographyLaunch, MostInliersFoundInEachBlockWhateverTheThreadOrder) {
    for (const qltest::MostInliersCase &c : qltest::mostInliersCases()) {
        SCOPED_TRACE(c.what);
        const std::vector<unsigned> counts = c.counts();
        const Array<unsigned> countsA =
            cuda::arrayFromHostData<unsigned>(ql::dim4(c.candidates, 1, 1, 1), counts.data());
        const dim_t blocks = dim_t(c.most.size());
        inSeededOrders(8, [&] {
            Array<unsigned> most = cuda::emptyArray<unsigned>(ql::dim4(blocks, 1, 1, 1));
            Array<unsigned> best = cuda::emptyArray<unsigned>(ql::dim4(blocks, 1, 1, 1));
            cuda::kernel::mostInliers(most, best, countsA, c.candidates);
            EXPECT_EQ(c.most, hostValues(most));
            EXPECT_EQ(c.best, hostValues(best));
        });
    }
}

// The winner over the blocks' results: the largest count, the first block
// of equal counts winning.
TEST(HomographyWinnerOfBlocks, FirstOfEqualCountsWins) {
    struct Case {
        std::vector<unsigned> most, best;
        unsigned candidate, count;
    };
    const std::vector<Case> cases = {
        {{5}, {17}, 17, 5},
        {{4, 9, 9, 2}, {3, 300, 600, 800}, 300, 9},
        {{9, 9}, {100, 256}, 100, 9},
        {{0, 0, 0}, {0, 256, 512}, 0, 0},
        {{1, 2, 3}, {10, 270, 530}, 530, 3},
    };
    for (const Case &c : cases) {
        const cuda::HomographyWinner w = cuda::ransacWinner(c.most, c.best);
        EXPECT_EQ(c.candidate, w.candidate) << ::testing::PrintToString(c.most);
        EXPECT_EQ(c.count, w.count) << ::testing::PrintToString(c.most);
    }
}

// The transfer errors of three candidates, the identity (pair j's error
// the length of its offset), a transform of NaNs and the identity again,
// over odd and even numbers of pairs with repeated offsets: each column
// holds its median's values where an ascending sort, a NaN last, puts them.
TEST_F(HomographyLaunch, TransferErrorsHoldTheirMediansWhereASortPutsThem) {
    const float nan = std::nanf("");
    const std::vector<float> h = {1,   0,   0,   0,   1, 0, 0, 0, 1, nan, nan, nan, nan, nan,
                                  nan, nan, nan, nan, 1, 0, 0, 0, 1, 0,   0,   0,   1};
    const Array<float> H = cuda::arrayFromHostData<float>(ql::dim4(9, 3, 1, 1), h.data());
    for (const unsigned n : {1u, 2u, 7u, 300u, 301u}) {
        SCOPED_TRACE(n);
        std::vector<float> xs, ys, xd, yd;
        for (unsigned j = 0; j < n; ++j) {
            xs.push_back(float(j % 13));
            ys.push_back(float(j % 5));
            xd.push_back(xs.back() + float((j * 7) % 11));
            yd.push_back(ys.back());
        }
        const auto onDevice = [n](const std::vector<float> &v) {
            return cuda::arrayFromHostData<float>(ql::dim4(n, 1, 1, 1), v.data());
        };
        const Array<float> xsA = onDevice(xs), ysA = onDevice(ys);
        const Array<float> xdA = onDevice(xd), ydA = onDevice(yd);
        inEachOrder([&] {
            Array<float> err = cuda::emptyArray<float>(ql::dim4(n, 3, 1, 1));
            cuda::kernel::transferErrors<float>(err, H, xsA, ysA, xdA, ydA, 3, n);
            const std::vector<float> e = hostValues(err);
            for (unsigned c = 0; c < 3; ++c) {
                std::vector<float> col(e.begin() + c * n, e.begin() + (c + 1) * n), sorted = col;
                std::sort(sorted.begin(), sorted.end(), [](float a, float b) {
                    return a < b || (std::isnan(b) && !std::isnan(a));
                });
                for (const unsigned k : {n / 2, n % 2 ? n / 2 : n / 2 - 1}) {
                    if (std::isnan(sorted[k]))
                        EXPECT_TRUE(std::isnan(col[k])) << "candidate " << c << ", " << k;
                    else
                        EXPECT_EQ(sorted[k], col[k]) << "candidate " << c << ", " << k;
                }
            }
        });
    }
}

// RANSAC's winner chosen in one block against mostInliers's per-block
// winners and the host's choice among them, in index order and in random
// orders: the count and the winner's column.
TEST_F(HomographyLaunch, RansacBestAsTheBlocksAndTheHostChoseIt) {
    for (const qltest::MostInliersCase &c : qltest::mostInliersCases()) {
        SCOPED_TRACE(c.what);
        const std::vector<unsigned> counts = c.counts();
        std::vector<float> h(size_t(9) * c.candidates);
        for (size_t e = 0; e < h.size(); ++e) h[e] = float(e / 9) + float(e % 9) / 16.0f;
        const Array<float> H =
            cuda::arrayFromHostData<float>(ql::dim4(9, c.candidates, 1, 1), h.data());
        const Array<unsigned> countsA =
            cuda::arrayFromHostData<unsigned>(ql::dim4(c.candidates, 1, 1, 1), counts.data());
        const cuda::HomographyWinner w = cuda::ransacWinner(c.most, c.best);
        inSeededOrders(4, [&] {
            Array<float> best = cuda::emptyArray<float>(ql::dim4(3, 3, 1, 1));
            Array<unsigned> inliers = cuda::emptyArray<unsigned>(ql::dim4(1, 1, 1, 1));
            cuda::kernel::ransacBest<float>(best, inliers, H, countsA, c.candidates);
            EXPECT_EQ(std::vector<unsigned>{w.count}, hostValues(inliers));
            EXPECT_EQ(
                std::vector<float>(h.begin() + 9 * w.candidate, h.begin() + 9 * w.candidate + 9),
                hostValues(best));
        });
    }
}

// LMedS's winner and count in one block: runs of 262 candidates (the last
// 214), equal least medians in two slots (the earlier wins), candidates
// that shift every point by their own offset and 600 pairs, whose count
// against the winner's median the host counts; in index order and in
// random orders.
TEST_F(HomographyLaunch, LmedsBestAsTheHostChoseItAndCountedItsInliers) {
    const unsigned iterations = 1000, run = 262, n = 600;
    std::vector<float> h(size_t(9) * iterations);
    for (unsigned i = 0; i < iterations; ++i) {
        const float col[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(col, col + 9, h.begin() + 9 * i);
        h[9 * i + 2] = float(i % 7);  // x' = x + i mod 7
    }
    std::vector<float> xs(n), ys(n), xd(n), yd(n);
    for (unsigned j = 0; j < n; ++j) {
        xs[j] = float(j % 40), ys[j] = float(j / 40);
        xd[j] = xs[j] + float(j % 11) * 0.5f, yd[j] = ys[j];
    }
    const std::vector<float> medians = {4.f, 0.75f, 3.f, 0.75f, 9.f, 1.f, 2.f};
    const std::vector<unsigned> picks = {1, 5, 200, 3, 0, 2, 213};
    // Slot 1 (run 0's second block, from candidate 0) holds the first least.
    const unsigned winner = 5;
    const float sigma = std::max(1.4826f * (1.0f + 5.0f / float(n - 4)) * 0.75f, 1e-6f);
    const float limit = (2.5f * sigma) * (2.5f * sigma);
    unsigned expected = 0;
    for (unsigned j = 0; j < n; ++j) {
        const float e = xd[j] - (xs[j] + float(winner % 7));
        if (e * e <= limit) ++expected;
    }
    ASSERT_GT(expected, 0u);
    ASSERT_LT(expected, n);
    const auto on = [](const std::vector<float> &v) {
        return cuda::arrayFromHostData<float>(ql::dim4(dim_t(v.size()), 1, 1, 1), v.data());
    };
    const Array<float> H = cuda::arrayFromHostData<float>(ql::dim4(9, iterations, 1, 1), h.data());
    const Array<unsigned> picksA =
        cuda::arrayFromHostData<unsigned>(ql::dim4(dim_t(picks.size()), 1, 1, 1), picks.data());
    const Array<float> mediansA = on(medians), xsA = on(xs), ysA = on(ys), xdA = on(xd),
                       ydA = on(yd);
    inSeededOrders(4, [&] {
        Array<float> best = cuda::emptyArray<float>(ql::dim4(3, 3, 1, 1));
        Array<unsigned> inliers = cuda::emptyArray<unsigned>(ql::dim4(1, 1, 1, 1));
        cuda::kernel::lmedsBest<float>(best, inliers, H, mediansA, picksA, xsA, ysA, xdA, ydA,
                                       iterations, run, n);
        EXPECT_EQ(std::vector<unsigned>{expected}, hostValues(inliers));
        EXPECT_EQ(std::vector<float>(h.begin() + 9 * winner, h.begin() + 9 * winner + 9),
                  hostValues(best));
    });
}

}  // namespace
