// The ranking of a pyramid level's corners that both libraries' kernels
// count (vision/orb_rules.h): a corner's rank is how many corners rank before
// it, which must give the order of the stable sort by decreasing response
// with NaN first that the larger levels take, ties and both zeros included,
// also when the count stops at the number of corners kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#define QL_ORB_FN inline
#define QL_ORB_T_FN       \
    template <typename T> \
    inline
#define QL_ORB_PTR
#define QL_ORB_PATTERN
#define QL_ORB_LONG long long
#define QL_ORB_ROUND(v) std::round(v)
#define QL_ORB_CEIL(v) std::ceil(v)
#define QL_ORB_SQRT(v) std::sqrt(v)
#define QL_ORB_FMA(a, b, c) std::fma(a, b, c)
#define QL_ORB_ADD(a, b) ((a) + (b))
#define QL_ORB_SUB(a, b) ((a) - (b))
#define QL_ORB_MUL(a, b) ((a) * (b))
#define QL_ORB_ISNAN(v) std::isnan(v)
#include <vision/orb_pattern.h>
#include <vision/orb_rules.h>

namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The corners of the first n ranks, in rank order, as the kernels count them:
// each corner counts those before it until n and lands at its rank.
std::vector<unsigned> counted(const std::vector<float> &r, unsigned n) {
    std::vector<unsigned> at(n, ~0u);
    const unsigned found = unsigned(r.size());
    for (unsigned i = 0; i < found; ++i) {
        unsigned rank = 0;
        for (unsigned j = 0; j < found && rank < n; ++j)
            rank += ql_orb_ranks_before(r[j], j, r[i], i) ? 1u : 0u;
        if (rank < n) {
            EXPECT_EQ(~0u, at[rank]) << "two corners of rank " << rank;
            at[rank] = i;
        }
    }
    return at;
}

// The first n corners of the stable sort by decreasing response, NaN first.
std::vector<unsigned> sorted(const std::vector<float> &r, unsigned n) {
    std::vector<unsigned> order(r.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) {
        return std::isnan(r[a]) ? !std::isnan(r[b]) : r[a] > r[b];
    });
    order.resize(n);
    return order;
}

TEST(OrbRank, CountingGivesTheStableDecreasingOrderWithNanFirst) {
    const std::vector<std::vector<float>> cases = {
        {3.f, 1.f, 2.f},
        {1.f, 2.f, 3.f, 4.f, 5.f},
        {5.f, 5.f, 5.f, 5.f},
        {2.f, 7.f, 2.f, 7.f, 2.f, 1.f},
        {0.f, -0.f, 0.f, -0.f, 1e-30f, -1e-30f},
        {kNan, 1.f, kNan, 2.f, -kNan},
        {1.f, -kInf, kInf, kNan, -kInf, kInf, 0.f},
        {-3.f, -1.f, -2.f, -1.f},
        {4.f},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        const std::vector<float> &r = cases[c];
        for (unsigned n = 1; n <= r.size(); ++n)
            EXPECT_EQ(sorted(r, n), counted(r, n)) << "case " << c << ", " << n << " kept";
    }
}

}  // namespace
