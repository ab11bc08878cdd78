// Nearest-neighbour and Hamming matching in both libraries against a host
// brute force: every accepted type and distance kind, both layouts, one and
// several matches per query, ties, feature lengths around the shared-memory
// tile limits, sums beyond 32 bits, views, and the refusals of the entry.
#include "../api_test_util.hpp"

#include <ql/vision.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <type_traits>
#include <vector>

namespace {

using namespace apitest;

using Wide = unsigned long long;
constexpr Wide kWideMax = ~Wide(0);

// The distance of two vectors as the library defines it: floating sums in
// the element type (SSD with one rounding per term), integer sums exact in
// 64 bits, stopping at their largest value.
template <typename T>
auto hostDistance(const T *a, const T *b, size_t len, int kind) {
    if constexpr (std::is_floating_point_v<T>) {
        T s = 0;
        for (size_t k = 0; k < len; ++k) {
            const T d = a[k] - b[k];
            s = kind == QL_SSD ? std::fma(d, d, s) : s + std::fabs(d);
        }
        return s;
    } else {
        unsigned __int128 s = 0;
        for (size_t k = 0; k < len; ++k) {
            if (kind == QL_SHD) {
                s += std::bitset<64>(Wide(a[k] ^ b[k]) &
                                     (sizeof(T) == 8 ? kWideMax : (Wide(1) << (8 * sizeof(T))) - 1))
                         .count();
                continue;
            }
            const __int128 d = __int128(a[k]) - __int128(b[k]);
            const unsigned __int128 m = d < 0 ? -d : d;
            s += kind == QL_SSD ? m * m : m;
        }
        return s > kWideMax ? kWideMax : Wide(s);
    }
}

template <typename S>
bool before(S a, S b) {
    if constexpr (std::is_floating_point_v<S>)
        return a < b || (std::isnan(b) && !std::isnan(a));
    else
        return a < b;
}

template <typename To, typename S>
To clampTo(S s) {
    if constexpr (std::is_floating_point_v<S>)
        return To(s);
    else
        return To(std::min<Wide>(s, Wide(std::numeric_limits<To>::max())));
}

// Vectors are rows of q (nq x len) and t (nt x len), stored by vector: row
// f at f * len. The nDist best of every query, ascending distance, equal
// distances in ascending training index.
template <typename T, typename To>
void hostMatch(const std::vector<T> &q, const std::vector<T> &t, size_t len, unsigned nDist,
               int kind, std::vector<unsigned> &idx, std::vector<To> &dist) {
    const size_t nq = len ? q.size() / len : 0, nt = len ? t.size() / len : 0;
    idx.assign(nq * nDist, 0);
    dist.assign(nq * nDist, To(0));
    using S = decltype(hostDistance<T>(nullptr, nullptr, 0, 0));
    std::vector<S> d(nt);
    std::vector<unsigned> order(nt);
    for (size_t i = 0; i < nq; ++i) {
        for (size_t j = 0; j < nt; ++j) d[j] = hostDistance(&q[i * len], &t[j * len], len, kind);
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(),
                         [&](unsigned a, unsigned b) { return before(d[a], d[b]); });
        for (unsigned r = 0; r < nDist; ++r) {
            idx[i * nDist + r] = order[r];
            dist[i * nDist + r] = clampTo<To>(d[order[r]]);
        }
    }
}

// n vectors of len values drawn from [lo, hi] (few values, so distances tie).
template <typename T>
std::vector<T> draw(size_t n, size_t len, double lo, double hi, unsigned seed) {
    std::mt19937_64 gen(seed);
    std::vector<T> v(n * len);
    std::uniform_int_distribution<long long> pick{(long long)lo, (long long)hi};
    for (T &x : v) {
        if constexpr (std::is_floating_point_v<T>)
            x = T(pick(gen)) / T(4);
        else
            x = T(pick(gen));
    }
    return v;
}

// A handle of the vectors (stored by vector) in the layout of dist_dim: 0,
// each column one vector (len x n); 1, each row one vector (n x len).
template <typename T>
Handle layout(const std::vector<T> &v, size_t len, int distDim) {
    const size_t n = len ? v.size() / len : 0;
    if (distDim == 0) return hostArray(v, {dim_t(len), dim_t(n)});
    std::vector<T> rows(v.size());
    for (size_t f = 0; f < n; ++f)
        for (size_t k = 0; k < len; ++k) rows[k * n + f] = v[f * len + k];
    return hostArray(rows, {dim_t(n), dim_t(len)});
}

template <typename T, typename To>
void expectMatches(const std::vector<T> &q, const std::vector<T> &t, size_t len, unsigned nDist,
                   int kind, int distDim, const char *what) {
    std::vector<unsigned> wantIdx;
    std::vector<To> wantDist;
    hostMatch<T, To>(q, t, len, nDist, kind, wantIdx, wantDist);
    Handle hq = layout(q, len, distDim), ht = layout(t, len, distDim);
    Handle idx, dist;
    ASSERT_EQ(QL_SUCCESS, ql_nearest_neighbour(idx.out(), dist.out(), hq, ht, distDim, nDist,
                                               ql_match_type(kind)))
        << what << ": " << lastError();
    const size_t nq = q.size() / len;
    EXPECT_EQ((std::vector<dim_t>{dim_t(nDist), dim_t(nq), 1, 1}), dimsOf(idx)) << what;
    ql_dtype it = f32, dt = f32;
    ql_get_type(&it, idx);
    ql_get_type(&dt, dist);
    EXPECT_EQ(u32, it) << what;
    EXPECT_EQ(dtypeOf<To>(), dt) << what;
    const std::vector<unsigned> gotIdx = readBack<unsigned>(idx);
    const std::vector<To> gotDist = readBack<To>(dist);
    for (size_t i = 0; i < wantIdx.size(); ++i) {
        ASSERT_EQ(wantIdx[i], gotIdx[i]) << what << " kind " << kind << " dist_dim " << distDim
                                         << " n_dist " << nDist << " at " << i;
        if constexpr (std::is_floating_point_v<To>)
            ASSERT_TRUE(wantDist[i] == gotDist[i] ||
                        (std::isnan(wantDist[i]) && std::isnan(gotDist[i])))
                << what << " at " << i;
        else
            ASSERT_EQ(wantDist[i], gotDist[i]) << what << " at " << i;
    }
}

template <typename P>
class NearestNeighbourMatch : public ::testing::Test {};

template <typename T, typename To, bool Hamming>
struct Pair {
    using type = T;
    using dist = To;
    static constexpr bool hamming = Hamming;
};

using MatchPairs = ::testing::Types<Pair<unsigned char, unsigned, true>, Pair<short, int, false>,
                                    Pair<unsigned short, unsigned, true>, Pair<int, int, false>,
                                    Pair<unsigned, unsigned, true>, Pair<float, float, false>,
                                    Pair<double, double, false>, Pair<long long, long long, false>,
                                    Pair<unsigned long long, unsigned long long, false>>;
TYPED_TEST_SUITE(NearestNeighbourMatch, MatchPairs);

// 300 training vectors (more than one tile of 256) of few distinct values,
// so that many distances tie; every kind, both layouts, 1, 3 and all
// matches per query.
TYPED_TEST(NearestNeighbourMatch, EqualsHostSearch) {
    using T = typename TypeParam::type;
    using To = typename TypeParam::dist;
    const double lo = std::is_signed_v<T> ? -3 : 0;
    const size_t len = 5;
    const std::vector<T> q = draw<T>(37, len, lo, 3, 1), t = draw<T>(300, len, lo, 3, 2);
    std::vector<int> kinds = {QL_SAD, QL_SSD};
    if (TypeParam::hamming) kinds.push_back(QL_SHD);
    for (int kind : kinds)
        for (int distDim : {0, 1})
            for (unsigned nDist : {1u, 3u, 300u})
                expectMatches<T, To>(q, t, len, nDist, kind, distDim, "mixed");
}

// Feature lengths on both sides of the point where 256 training vectors stop
// fitting one block's shared memory (48 KiB: 192 bytes per vector), the
// lengths 1 and 256, and a single training vector.
TYPED_TEST(NearestNeighbourMatch, FeatureLengthsAtTileLimits) {
    using T = typename TypeParam::type;
    using To = typename TypeParam::dist;
    const size_t limit = 192 / sizeof(T);
    for (size_t len : {size_t(1), limit, limit + 1, size_t(256)}) {
        const std::vector<T> q = draw<T>(9, len, 0, 5, 3), t = draw<T>(260, len, 0, 5, 4);
        expectMatches<T, To>(q, t, len, 2, QL_SSD, 1, "length");
        const std::vector<T> one = draw<T>(1, len, 0, 5, 5);
        expectMatches<T, To>(q, one, len, 1, QL_SAD, 0, "one training vector");
    }
}

// Sums that do not fit 32 bits: the search ranks them exactly and reports
// the distance type's largest value where they exceed it.
TEST(NearestNeighbourWideSums, RankedExactly) {
    const size_t len = 4;
    const std::vector<short> qs = {32767, 32767, 32767, 32767};
    const std::vector<short> ts = {-32768, -32768, -32768, -32768, -32768, -32768,
                                   -32768, 0,      32767,  32767,  32767,  32766};
    expectMatches<short, int>(qs, ts, len, 3, QL_SSD, 1, "s16 SSD");
    expectMatches<short, int>(qs, ts, len, 3, QL_SAD, 0, "s16 SAD");
    const std::vector<int> qi = {2147483647, 0, 0, 0};
    const std::vector<int> ti = {-2147483647 - 1, 0, 0, 0, 0, 0, 0, 1, 2147483647, 5, 5, 5};
    expectMatches<int, int>(qi, ti, len, 3, QL_SSD, 0, "s32 SSD");
    const std::vector<unsigned> qu = {0xFFFFFFFFu, 0, 0, 0};
    const std::vector<unsigned> tu = {0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 1, 2, 3, 4};
    expectMatches<unsigned, unsigned>(qu, tu, len, 3, QL_SSD, 1, "u32 SSD");
    const std::vector<unsigned long long> ql = {~0ull, 0, 0, 0};
    const std::vector<unsigned long long> tl = {0, ~0ull, ~0ull, 0, 0, 0, 0, 0, 1, 2, 3, 4};
    expectMatches<unsigned long long, unsigned long long>(ql, tl, len, 3, QL_SSD, 1, "u64 SSD");
    expectMatches<unsigned long long, unsigned long long>(ql, tl, len, 3, QL_SAD, 0, "u64 SAD");
}

// Floating sets with NaN and infinite values: NaN distances come last.
TEST(NearestNeighbourWideSums, NanDistancesLast) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> q = {1, 2, nan, 0};
    const std::vector<float> t = {nan, 2, inf, 0, 1, 2, 1, 1, 0, 0};
    expectMatches<float, float>(q, t, 2, 5, QL_SSD, 0, "NaN");
    expectMatches<float, float>(q, t, 2, 5, QL_SAD, 1, "NaN");
}

// Hamming matching: u64 words that differ only in their high halves count
// 32 per word with u32 distances; a query equal to training descriptor 7
// gets 7 and 0.
TEST(HammingMatcher, CountsBitsOfEveryWord) {
    const std::vector<unsigned long long> q = {0xFFFFFFFF00000000ull, 0, 5, 5};
    const std::vector<unsigned long long> t = {0, 0, 5, 4};
    expectMatches<unsigned long long, unsigned>(q, t, 2, 2, QL_SHD, 0, "u64 SHD");
    std::vector<unsigned char> train = draw<unsigned char>(500, 32, 0, 255, 7);
    std::vector<unsigned char> query(train.begin() + 7 * 32, train.begin() + 8 * 32);
    Handle hq = hostArray(query, {32, 1}), ht = hostArray(train, {32, 500});
    Handle idx, dist;
    ASSERT_EQ(QL_SUCCESS, ql_hamming_matcher(idx.out(), dist.out(), hq, ht, 0, 1));
    EXPECT_EQ(std::vector<unsigned>{7u}, readBack<unsigned>(idx));
    EXPECT_EQ(std::vector<unsigned>{0u}, readBack<unsigned>(dist));
}

// A strided view of rows (dist_dim 1) is matched as its elements, not as the
// dense storage behind it; an empty query set gives empty results.
TEST(NearestNeighbourLayouts, ViewsAndEmptyQueries) {
    const size_t len = 3;
    const std::vector<float> q = draw<float>(6, len, 0, 9, 8), t = draw<float>(11, len, 0, 9, 9);
    std::vector<float> wide(12 * len * 2, 1000.0f);  // rows of q at even rows, len columns
    for (size_t f = 0; f < 6; ++f)
        for (size_t k = 0; k < len; ++k) wide[k * 12 + 2 * f] = q[f * len + k];
    Handle all = hostArray(wide, {12, dim_t(len * 2)});
    Handle view = viewOf<float>(all, {{0, 10, 2}, {0, double(len - 1), 1}});
    Handle ht = layout(t, len, 1);
    Handle idx, dist;
    ASSERT_EQ(QL_SUCCESS, ql_nearest_neighbour(idx.out(), dist.out(), view, ht, 1, 2, QL_SAD))
        << lastError();
    std::vector<unsigned> wantIdx;
    std::vector<float> wantDist;
    hostMatch<float, float>(q, t, len, 2, QL_SAD, wantIdx, wantDist);
    EXPECT_EQ(wantIdx, readBack<unsigned>(idx));
    EXPECT_EQ(wantDist, readBack<float>(dist));

    Handle none;
    const dim_t zero[2] = {dim_t(len), 0};
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(none.out(), 2, zero, f32));
    Handle t0 = layout(t, len, 0);
    ASSERT_EQ(QL_SUCCESS, ql_nearest_neighbour(idx.out(), dist.out(), none, t0, 0, 2, QL_SSD))
        << lastError();
    EXPECT_EQ(0, elementsOf(idx));
    EXPECT_EQ((std::vector<dim_t>{2, 0, 1, 1}), dimsOf(dist));
}

// The refusals, each with its code and the text or index it reports; the
// outputs stay as they were.
TEST(NearestNeighbourErrors, RefusedWithTheirCodes) {
    Handle f32a = hostArray(std::vector<float>(32 * 10, 1.0f), {32, 10});
    Handle f32b = hostArray(std::vector<float>(32 * 20, 1.0f), {32, 20});
    Handle f64b = hostArray(std::vector<double>(32 * 20, 1.0), {32, 20});
    Handle u8a = hostArray(std::vector<unsigned char>(32 * 10, 1), {32, 10});
    Handle u16b = hostArray(std::vector<unsigned short>(32 * 20, 1), {32, 20});
    Handle b8a = hostArray(std::vector<Bool8>(32 * 10, Bool8{1}), {32, 10});
    Handle three = hostArray(std::vector<float>(32 * 10 * 2, 1.0f), {32, 10, 2});
    Handle shortVec = hostArray(std::vector<float>(31 * 20, 1.0f), {31, 20});
    Handle longVec = hostArray(std::vector<float>(257 * 2, 1.0f), {257, 2});
    struct Case {
        const char *name;
        ql_array q, t;
        dim_t distDim;
        unsigned nDist;
        int kind;
        ql_err code;
        const char *text;
    };
    const Case cases[] = {
        {"lengths differ", f32a, shortVec, 0, 1, QL_SSD, QL_ERR_INVALID_SIZE,
         "qDims[dist_dim] == tDims[dist_dim]"},
        {"three-dimensional query", three, f32b, 0, 1, QL_SSD, QL_ERR_INVALID_SIZE,
         "qDims[2] == 1 && qDims[3] == 1"},
        {"three-dimensional train", f32a, three, 0, 1, QL_SSD, QL_ERR_INVALID_SIZE,
         "tDims[2] == 1 && tDims[3] == 1"},
        {"dist_dim 2", f32a, f32b, 2, 1, QL_SSD, QL_ERR_INVALID_SIZE, "dist_dim == 0"},
        {"dist_dim -1", f32a, f32b, -1, 1, QL_SSD, QL_ERR_INVALID_SIZE, "dist_dim == 0"},
        {"n_dist 0", f32a, f32b, 0, 0, QL_SSD, QL_ERR_INVALID_SIZE, "n_dist > 0"},
        {"n_dist above the train count", f32a, f32b, 0, 21, QL_SSD, QL_ERR_INVALID_SIZE,
         "n_dist > 0"},
        {"n_dist counted along dimension 0", f32b, f32b, 1, 33, QL_SSD, QL_ERR_INVALID_SIZE,
         "n_dist > 0"},
        {"ZSAD", f32a, f32b, 0, 1, QL_ZSAD, QL_ERR_INVALID_ARGUMENT, "dist_type == QL_SAD"},
        {"kind 9", f32a, f32b, 0, 1, 9, QL_ERR_INVALID_ARGUMENT, "dist_type == QL_SAD"},
        {"f32 with f64", f32a, f64b, 0, 1, QL_SSD, QL_ERR_TYPE_MISMATCH, "Type mismatch inputs"},
        {"u8 with u16", u8a, u16b, 0, 1, QL_SHD, QL_ERR_TYPE_MISMATCH, "Type mismatch inputs"},
        {"SHD on f32", f32a, f32b, 0, 1, QL_SHD, QL_ERR_TYPE_MISMATCH, "Type mismatch inputs"},
        {"SSD on b8", b8a, b8a, 0, 1, QL_SSD, QL_ERR_UNSUPPORTED_TYPE, ""},
        {"vectors of 257", longVec, longVec, 0, 1, QL_SAD, QL_ERR_NOT_SUPPORTED, ""},
        {"null query", nullptr, f32b, 0, 1, QL_SAD, QL_ERR_INVALID_ARRAY, ""},
    };
    for (const Case &c : cases) {
        ql_array idx = nullptr, dist = nullptr;
        EXPECT_EQ(c.code, ql_nearest_neighbour(&idx, &dist, c.q, c.t, c.distDim, c.nDist,
                                               ql_match_type(c.kind)))
            << c.name;
        EXPECT_NE(std::string::npos, lastError().find(c.text)) << c.name << ": " << lastError();
        EXPECT_EQ(nullptr, idx) << c.name;
        EXPECT_EQ(nullptr, dist) << c.name;
    }
    ql_array idx = nullptr, dist = nullptr;
    EXPECT_EQ(QL_ERR_TYPE_MISMATCH, ql_hamming_matcher(&idx, &dist, f32a, f32b, 0, 1));
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_hamming_matcher(&idx, &dist, u8a, u8a, 0, 11));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_hamming_matcher(nullptr, &dist, u8a, u8a, 0, 1));
    ASSERT_EQ(QL_SUCCESS, ql_hamming_matcher(&idx, &dist, u8a, u8a, 0, 10));
    ql_release_array(idx);
    ql_release_array(dist);
}

}  // namespace
