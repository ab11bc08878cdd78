// The FFT family's shape and layout rules on the host: requested and
// spectrum dims, batches, the supported lengths, both libraries' key texts
// and the bounded plan table's order of replacement and failure rules.
#include <signal/fft_plan.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using fftplan::Geometry;
using fftplan::Kind;

TEST(FftPlan, Dims) {
    const dim_t pad8[1] = {8}, pad2[1] = {2};
    EXPECT_EQ(ql::dim4(8, 3, 1, 1), fftplan::paddedDims(ql::dim4(5, 3, 1, 1), 1, pad8));
    EXPECT_EQ(ql::dim4(2, 3, 1, 1), fftplan::paddedDims(ql::dim4(5, 3, 1, 1), 1, pad2));
    EXPECT_EQ(ql::dim4(5, 3, 1, 1), fftplan::paddedDims(ql::dim4(5, 3, 1, 1), 0, pad8));
    EXPECT_TRUE(fftplan::needsPadding(ql::dim4(5, 3, 1, 1), 1, pad8));
    const dim_t same[2] = {5, 3};
    EXPECT_FALSE(fftplan::needsPadding(ql::dim4(5, 3, 1, 1), 2, same));

    for (const auto &c : std::vector<std::pair<dim_t, dim_t>>{{8, 5}, {7, 4}, {1, 1}, {16, 9}})
        EXPECT_EQ(c.second, fftplan::halfSpectrumDims(ql::dim4(c.first, 6, 1, 1))[0]);
    EXPECT_EQ(ql::dim4(8, 6, 2, 1), fftplan::realSignalDims(ql::dim4(5, 6, 2, 1), false));
    EXPECT_EQ(ql::dim4(9, 6, 2, 1), fftplan::realSignalDims(ql::dim4(5, 6, 2, 1), true));

    EXPECT_EQ(6, fftplan::batchOf(ql::dim4(8, 3, 2, 1), 1));
    EXPECT_EQ(2, fftplan::batchOf(ql::dim4(8, 3, 2, 1), 2));
    EXPECT_EQ(1, fftplan::batchOf(ql::dim4(8, 3, 2, 1), 3));
    EXPECT_TRUE(fftplan::fitsPlanParameters(ql::dim4(1 << 20, 1 << 10, 1, 1)));
    EXPECT_FALSE(fftplan::fitsPlanParameters(ql::dim4(dim_t(1) << 31, 1, 1, 1)));
    EXPECT_FALSE(fftplan::fitsPlanParameters(ql::dim4(1 << 16, 1 << 16, 1, 1)));
}

TEST(FftPlan, SupportedLengths) {
    for (dim_t n : {-3, 0, 1, 2, 3, 4, 5, 8, 30, 1000, 4096, 3 * 5 * 5 * 16})
        EXPECT_TRUE(fftplan::isSupLen(n)) << n;
    for (dim_t n : {7, 11, 13, 14, 17, 210, 4095}) EXPECT_FALSE(fftplan::isSupLen(n)) << n;
}

Geometry dense(ql::dim4 d) {
    return Geometry{d, ql::dim4(1, d[0], d[0] * d[1], d[0] * d[1] * d[2])};
}

TEST(FftPlan, CudaKeys) {
    // An in-place transform of rank 1 of a 100 x 4 complex array.
    const ql::dim4 c(100, 4, 1, 1);
    EXPECT_EQ("1:100:100:1:100:100:1:100:41:4",
              fftplan::manyKey(
                  fftplan::manyLayout(1, Kind::ComplexToComplex, false, c, dense(c), dense(c))));
    // Real to complex of rank 2 of 8 x 6 into 5 x 6, and back.
    const ql::dim4 r(8, 6, 1, 1), h(5, 6, 1, 1);
    EXPECT_EQ("2:6:8:6:8:1:48:6:5:1:30:42:1",
              fftplan::manyKey(
                  fftplan::manyLayout(2, Kind::RealToComplex, false, r, dense(r), dense(h))));
    EXPECT_EQ("2:6:8:6:5:1:30:6:8:1:48:44:1",
              fftplan::manyKey(
                  fftplan::manyLayout(2, Kind::ComplexToReal, false, r, dense(h), dense(r))));
    // Double precision, and the same dims with other strides, give other keys.
    const std::string z = fftplan::manyKey(
        fftplan::manyLayout(1, Kind::ComplexToComplex, true, c, dense(c), dense(c)));
    EXPECT_EQ("1:100:100:1:100:100:1:100:105:4", z);
    const Geometry strided{c, ql::dim4(2, 256, 1024, 1024)};
    EXPECT_EQ("1:100:100:2:256:100:2:256:41:4",
              fftplan::manyKey(
                  fftplan::manyLayout(1, Kind::ComplexToComplex, false, c, strided, strided)));
    // Without embeddings only the sizes, the type and the batch remain.
    const int n[1] = {64};
    EXPECT_EQ("1:64:41:3", fftplan::manyKey(1, n, nullptr, 1, 64, nullptr, 1, 64, 41, 3));
}

TEST(FftPlan, OpenclKeys) {
    const size_t lengths[1] = {1024}, strides[1] = {1};
    EXPECT_EQ("1:1:1:1024:1:1024:1:1024:1:10",
              fftplan::clfftKey(1, 1, 1, lengths, strides, 1024, strides, 1024, 1, 10));
    const size_t l2[2] = {8, 6}, in[2] = {1, 8}, out[2] = {1, 5};
    EXPECT_EQ("5:3:2:8:6:1:8:48:1:5:30:2:1", fftplan::clfftKey(5, 3, 2, l2, in, 48, out, 30, 2, 1));
}

// A cached plan destroys its handle once, when the last owner goes; a move
// hands the handle on without destroying it.
TEST(FftPlan, CachedPlanDestroysItsHandleOnce) {
    std::vector<int> destroyed;
    {
        fftplan::CachedPlan<int> made(7, [&](int h) { destroyed.push_back(h); });
        fftplan::CachedPlan<int> moved(std::move(made));
        EXPECT_EQ(7, moved.handle());
        EXPECT_TRUE(destroyed.empty());
        std::lock_guard<std::mutex> hold(moved.use());
    }
    EXPECT_EQ((std::vector<int>{7}), destroyed);
    // A plan whose library state is gone is made without a destroy.
    { fftplan::CachedPlan<int> abandoned(8, nullptr); }
    EXPECT_EQ((std::vector<int>{7}), destroyed);
}

}  // namespace
