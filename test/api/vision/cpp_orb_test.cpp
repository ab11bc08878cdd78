// The detectors of the class interface: ql::orb fills a feature list and
// descriptors, or throws and leaves both as they were; ql::fast, ql::harris
// and ql::susan return lists of their own.
#include "../cpp_test_util.hpp"

#include <cmath>
#include <vector>

namespace {

using cpptest::thrown;
using cpptest::values;

// A 120 x 120 image of bright and dark squares: plenty of corners.
ql::array checkerboard() {
    const dim_t side = 120;
    std::vector<float> px(size_t(side * side));
    for (dim_t c = 0; c < side; ++c)
        for (dim_t r = 0; r < side; ++r)
            px[size_t(c * side + r)] =
                float(((r / 10) + (c / 13)) % 2) * 0.8f + 0.1f + 0.05f * float((r * 7 + c * 3) % 5);
    return ql::array(side, side, px.data());
}

}  // namespace

TEST(CppOrb, FillsListAndDescriptorsOrLeavesThem) {
    ql::features feat(3);
    ql::array desc = ql::constant(7, 2, 2, u32);
    const ql::array image = checkerboard();
    ql::orb(feat, desc, image, 0.2f, 100, 1.5f, 2, false);
    const size_t n = feat.getNumFeatures();
    ASSERT_GT(n, 0u);
    EXPECT_LE(n, 100u);
    EXPECT_EQ(8, desc.dims()[0]);
    EXPECT_EQ(dim_t(n), desc.dims()[1]);
    EXPECT_EQ(u32, desc.type());
    EXPECT_EQ(dim_t(n), feat.getOrientation().elements());
    const std::vector<float> x = values<float>(feat.getX());
    for (float v : x) EXPECT_EQ(std::round(v), v);

    // A failure leaves both outputs as they were.
    const ql_features kept = feat.get();
    const ql::exception e = thrown([&] { ql::orb(feat, desc, image, 0.0f, 100, 1.5f, 2, false); });
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, e.err());
    EXPECT_EQ(kept, feat.get());
    EXPECT_EQ(dim_t(n), desc.dims()[1]);
    const ql::exception t = thrown(
        [&] { ql::orb(feat, desc, ql::constant(1, 64, 64, s32), 0.2f, 100, 1.5f, 2, false); });
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, t.err());
}

TEST(CppDetectors, CornerListsAndTheirErrors) {
    const ql::array image = checkerboard();
    const ql::features f = ql::fast(image, 0.2f, 9, true, 0.05f, 3);
    ASSERT_GT(f.getNumFeatures(), 0u);
    // The corner detectors' lists carry orientation 0 and size 1.
    for (float v : values<float>(f.getOrientation())) EXPECT_EQ(0.0f, v);
    for (float v : values<float>(f.getSize())) EXPECT_EQ(1.0f, v);
    EXPECT_GT(ql::harris(image, 50, 0.0f, 1.0f, 3, 0.04f).getNumFeatures(), 0u);
    EXPECT_GT(ql::susan(image, 3, 0.2f, 10.0f, 0.05f, 3).getNumFeatures(), 0u);
    for (const unsigned arc : {8u, 17u})
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { ql::fast(image, 0.2f, arc); }).err());
    EXPECT_EQ(QL_ERR_INVALID_SIZE,
              thrown([&] { ql::fast(ql::constant(1, 8, 8, 2, 2), 0.2f); }).err());
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { ql::harris(image, 0, 0.0f); }).err());
}

TEST(CppMatchers, FillIndicesAndDistancesOrLeaveThem) {
    // One-word binary descriptors: query 0b1111 is nearest to training 0b0111
    // (one bit), query 0 to training 0 (no bit).
    const unsigned q[] = {0xFu, 0u};
    const unsigned t[] = {0xF0u, 0x7u, 0u};
    const ql::array query(1, 2, q), train(1, 3, t);
    ql::array idx = ql::constant(9, 3, 3, u32), dist = ql::constant(9, 3, 3, u32);
    ql::hammingMatcher(idx, dist, query, train);
    EXPECT_EQ((std::vector<unsigned>{1u, 2u}), values<unsigned>(idx));
    EXPECT_EQ((std::vector<unsigned>{1u, 0u}), values<unsigned>(dist));

    // The two nearest by the sum of squared differences, nearest first.
    const float fq[] = {0.f, 0.f};
    const float ft[] = {3.f, 0.f, 1.f, 0.f, 0.f, 2.f};
    ql::nearestNeighbour(idx, dist, ql::array(2, 1, fq), ql::array(2, 3, ft), 0, 2, QL_SSD);
    EXPECT_EQ((std::vector<unsigned>{1u, 2u}), values<unsigned>(idx));
    EXPECT_EQ((std::vector<float>{1.f, 4.f}), values<float>(dist));

    // A refused call leaves both outputs as they were.
    const ql_array keptIdx = idx.get(), keptDist = dist.get();
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] {
                                           ql::nearestNeighbour(idx, dist, query, train, 0, 1,
                                                                ql_match_type(1));
                                       }).err());
    // The function interface refuses f32 Hamming matching as a type mismatch
    // (205); the wrapper passes that on unchanged.
    EXPECT_EQ(QL_ERR_TYPE_MISMATCH, thrown([&] {
                                        ql::hammingMatcher(idx, dist, ql::array(2, 1, fq),
                                                           ql::array(2, 3, ft));
                                    }).err());
    EXPECT_EQ(keptIdx, idx.get());
    EXPECT_EQ(keptDist, dist.get());
}

TEST(CppNonfree, SiftAndGlohThrowAndLeaveTheirOutputs) {
    ql::features feat(2);
    ql::array desc = ql::constant(1, 2, 2);
    const ql_features kept = feat.get();
    const ql_array keptDesc = desc.get();
    const ql::array image = checkerboard();
    EXPECT_EQ(QL_ERR_NONFREE_UNAVAILABLE, thrown([&] { ql::sift(feat, desc, image); }).err());
    EXPECT_EQ(QL_ERR_NONFREE_UNAVAILABLE, thrown([&] { ql::gloh(feat, desc, image); }).err());
    EXPECT_EQ(kept, feat.get());
    EXPECT_EQ(keptDesc, desc.get());
    EXPECT_EQ(2u, feat.getNumFeatures());
}

TEST(CppHomography, MapsSourceOntoDestinationOrLeavesTheMatrix) {
    // Eight points moved by (5, -3): every pair is an inlier and the matrix
    // sends each source point onto its destination.
    const float xs[] = {0, 40, 80, 10, 70, 30, 55, 90}, ys[] = {0, 5, 60, 80, 20, 45, 90, 35};
    float xd[8], yd[8];
    for (int i = 0; i < 8; ++i) {
        xd[i] = xs[i] + 5.f;
        yd[i] = ys[i] - 3.f;
    }
    const ql::array sx(8, xs), sy(8, ys), dx(8, xd), dy(8, yd);
    ql::array H;
    int inliers = -1;
    ql::homography(H, inliers, sx, sy, dx, dy, QL_HOMOGRAPHY_RANSAC, 1.f, 200);
    EXPECT_EQ(8, inliers);
    const std::vector<float> h = values<float>(H);
    ASSERT_EQ(9u, h.size());
    for (int i = 0; i < 8; ++i) {
        const double w = h[6] * xs[i] + h[7] * ys[i] + h[8];
        EXPECT_NEAR(xd[i], (h[0] * xs[i] + h[1] * ys[i] + h[2]) / w, 1e-2) << i;
        EXPECT_NEAR(yd[i], (h[3] * xs[i] + h[4] * ys[i] + h[5]) / w, 1e-2) << i;
    }

    // Three pairs are too few: refused, and H keeps its matrix.
    const ql_array kept = H.get();
    const ql::array three(3, xs);
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              thrown([&] { ql::homography(H, inliers, three, three, three, three); }).err());
    EXPECT_EQ(kept, H.get());
}
