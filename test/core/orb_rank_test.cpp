// The ranking of a pyramid level's corners that both libraries' kernels
// share (vision/orb_rules.h): the rank keys order corners by decreasing
// response with NaN first, ties of equal responses (both zeros included) by
// position, smaller column first, then smaller row; and a corner's rank,
// counted as the keys below its own until the number of corners kept, is its
// place in that order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <tuple>
#include <vector>

namespace {
inline unsigned floatBits(float v) {
    unsigned u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}
}  // namespace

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
#define QL_ORB_BITS(v) floatBits(v)
#define QL_ORB_ULONG std::uint64_t
#include <vision/orb_pattern.h>
#include <vision/orb_rules.h>

namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr unsigned kRows = 50;

struct Corner {
    float response, x, y;
};

std::vector<std::uint64_t> keysOf(const std::vector<Corner> &c) {
    std::vector<std::uint64_t> keys;
    for (const Corner &k : c)
        keys.push_back(ql_orb_rank_key(k.response, ql_orb_position(k.x, k.y, kRows)));
    return keys;
}

// The corners of the first n ranks, in rank order, as the kernels count them:
// each corner counts the keys below its own until n and lands at its rank.
std::vector<unsigned> counted(const std::vector<Corner> &c, unsigned n) {
    const std::vector<std::uint64_t> key = keysOf(c);
    std::vector<unsigned> at(n, ~0u);
    const unsigned found = unsigned(c.size());
    for (unsigned i = 0; i < found; ++i) {
        unsigned rank = 0;
        for (unsigned j = 0; j < found && rank < n; ++j) rank += key[j] < key[i] ? 1u : 0u;
        if (rank < n) {
            EXPECT_EQ(~0u, at[rank]) << "two corners of rank " << rank;
            at[rank] = i;
        }
    }
    return at;
}

// The first n corners of the sort by decreasing response, NaN first, equal
// responses by column, then row.
std::vector<unsigned> ruled(const std::vector<Corner> &c, unsigned n) {
    std::vector<unsigned> order(c.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](unsigned a, unsigned b) {
        const float ra = c[a].response, rb = c[b].response;
        const bool tie = (std::isnan(ra) && std::isnan(rb)) || ra == rb;
        if (!tie) return std::isnan(ra) || (!std::isnan(rb) && ra > rb);
        return std::make_tuple(c[a].x, c[a].y) < std::make_tuple(c[b].x, c[b].y);
    });
    order.resize(n);
    return order;
}

TEST(OrbRank, KeysOrderByResponseThenPositionAndCountingFollowsThem) {
    const std::vector<std::vector<float>> responses = {
        {3.f, 1.f, 2.f},
        {1.f, 2.f, 3.f, 4.f, 5.f},
        {5.f, 5.f, 5.f, 5.f},
        {2.f, 7.f, 2.f, 7.f, 2.f, 1.f},
        {0.f, -0.f, 0.f, -0.f, 1e-30f, -1e-30f, 1e-45f, -1e-45f},
        {kNan, 1.f, kNan, 2.f, -kNan},
        {1.f, -kInf, kInf, kNan, -kInf, kInf, 0.f, std::numeric_limits<float>::max(),
         std::numeric_limits<float>::lowest()},
        {-3.f, -1.f, -2.f, -1.f},
        {4.f},
    };
    for (size_t c = 0; c < responses.size(); ++c) {
        // Positions in falling order of their index, with columns shared, so
        // that ties go against the order of the list, by row within a column.
        std::vector<Corner> corners;
        const unsigned count = unsigned(responses[c].size());
        for (unsigned i = 0; i < count; ++i) {
            const unsigned p = 2 * (count - i);
            corners.push_back({responses[c][i], float(p / 4), float(p % 4 + 40)});
        }
        for (unsigned n = 1; n <= count; ++n)
            EXPECT_EQ(ruled(corners, n), counted(corners, n))
                << "case " << c << ", " << n << " kept";
    }
}

}  // namespace
