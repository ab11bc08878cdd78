// The selection networks of the small medians (image/median_network_rules.h)
// on every input of zeros and ones: a network of compare-exchanges that
// selects the middle of every such input selects it of every input. The
// inputs run 64 at a time as the bits of a word, where the exchange is an
// and for the smaller and an or for the larger.
#include <gtest/gtest.h>

#include <cstdint>

#define QL_MEDIAN_EXCHANGE(a, b)        \
    do {                                \
        const uint64_t lo_ = (a) & (b); \
        (b) = (a) | (b);                \
        (a) = lo_;                      \
    } while (0)
#include <image/median_network_rules.h>

namespace {

// The words whose bits are wrong among all 2^n inputs, input i in bit i % 64
// of word i / 64 (n at least 6).
template <typename Network>
uint64_t wrongWords(int n, Network network) {
    uint64_t lanes[6] = {};
    for (int j = 0; j < 6; ++j)
        for (int l = 0; l < 64; ++l) lanes[j] |= uint64_t((l >> j) & 1) << l;
    uint64_t wrong = 0;
    for (uint64_t w = 0; w < (uint64_t(1) << n) / 64; ++w) {
        uint64_t p[25];
        for (int j = 0; j < n; ++j) p[j] = j < 6 ? lanes[j] : (((w >> (j - 6)) & 1) ? ~0ull : 0);
        uint64_t want = 0;
        for (int l = 0; l < 64; ++l)
            if (__builtin_popcountll(w * 64 + uint64_t(l)) > n / 2) want |= uint64_t(1) << l;
        if (network(p) != want) ++wrong;
    }
    return wrong;
}

TEST(MedianNetwork, SelectsTheMiddleOfEveryInput) {
    EXPECT_EQ(0u, wrongWords(9, [](uint64_t *p) {
                  QL_MEDIAN9(p);
                  return p[4];
              }));
    EXPECT_EQ(0u, wrongWords(25, [](uint64_t *p) {
                  QL_MEDIAN25(p);
                  return p[12];
              }));
}

}  // namespace
