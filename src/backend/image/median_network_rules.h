/* The medians of 3 x 3 and 5 x 5 windows by selection networks, written in
   the language CUDA C++ and OpenCL C share: fixed sequences of
   compare-exchanges with no branch on the data, so that neighbouring
   work-items run the same instructions (a CPU device runs them as vector
   lanes). Only the exchanges that can move the middle element are kept: 19
   for nine values, 99 for twenty-five. The includer defines before it
     QL_MEDIAN_EXCHANGE(a, b)   leaves the smaller of a and b in a and the
                                larger in b (two lvalues)
   and calls QL_MEDIAN9(p) or QL_MEDIAN25(p) on an array of keys, after which
   p[4] or p[12] holds the median. test/core/median_network_test.cpp checks
   both networks on every input of zeros and ones, which for a network of
   compare-exchanges proves them for every input. */
#ifndef QL_MEDIAN_NETWORK_RULES_H
#define QL_MEDIAN_NETWORK_RULES_H

// clang-format off
#define QL_MX_(p, a, b) QL_MEDIAN_EXCHANGE((p)[a], (p)[b])

#define QL_MEDIAN9(p) \
    do { \
        QL_MX_(p, 1, 2); QL_MX_(p, 4, 5); QL_MX_(p, 7, 8); QL_MX_(p, 0, 1); \
        QL_MX_(p, 3, 4); QL_MX_(p, 6, 7); QL_MX_(p, 1, 2); QL_MX_(p, 4, 5); \
        QL_MX_(p, 7, 8); QL_MX_(p, 0, 3); QL_MX_(p, 5, 8); QL_MX_(p, 4, 7); \
        QL_MX_(p, 3, 6); QL_MX_(p, 1, 4); QL_MX_(p, 2, 5); QL_MX_(p, 4, 7); \
        QL_MX_(p, 4, 2); QL_MX_(p, 6, 4); QL_MX_(p, 4, 2); \
    } while (0)

#define QL_MEDIAN25(p) \
    do { \
        QL_MX_(p, 0, 1); QL_MX_(p, 3, 4); QL_MX_(p, 2, 4); QL_MX_(p, 2, 3); \
        QL_MX_(p, 6, 7); QL_MX_(p, 5, 7); QL_MX_(p, 5, 6); QL_MX_(p, 9, 10); \
        QL_MX_(p, 8, 10); QL_MX_(p, 8, 9); QL_MX_(p, 12, 13); QL_MX_(p, 11, 13); \
        QL_MX_(p, 11, 12); QL_MX_(p, 15, 16); QL_MX_(p, 14, 16); QL_MX_(p, 14, 15); \
        QL_MX_(p, 18, 19); QL_MX_(p, 17, 19); QL_MX_(p, 17, 18); QL_MX_(p, 21, 22); \
        QL_MX_(p, 20, 22); QL_MX_(p, 20, 21); QL_MX_(p, 23, 24); QL_MX_(p, 2, 5); \
        QL_MX_(p, 3, 6); QL_MX_(p, 0, 6); QL_MX_(p, 0, 3); QL_MX_(p, 4, 7); \
        QL_MX_(p, 1, 7); QL_MX_(p, 1, 4); QL_MX_(p, 11, 14); QL_MX_(p, 8, 14); \
        QL_MX_(p, 8, 11); QL_MX_(p, 12, 15); QL_MX_(p, 9, 15); QL_MX_(p, 9, 12); \
        QL_MX_(p, 13, 16); QL_MX_(p, 10, 16); QL_MX_(p, 10, 13); QL_MX_(p, 20, 23); \
        QL_MX_(p, 17, 23); QL_MX_(p, 17, 20); QL_MX_(p, 21, 24); QL_MX_(p, 18, 24); \
        QL_MX_(p, 18, 21); QL_MX_(p, 19, 22); QL_MX_(p, 8, 17); QL_MX_(p, 9, 18); \
        QL_MX_(p, 0, 18); QL_MX_(p, 0, 9); QL_MX_(p, 10, 19); QL_MX_(p, 1, 19); \
        QL_MX_(p, 1, 10); QL_MX_(p, 11, 20); QL_MX_(p, 2, 20); QL_MX_(p, 2, 11); \
        QL_MX_(p, 12, 21); QL_MX_(p, 3, 21); QL_MX_(p, 3, 12); QL_MX_(p, 13, 22); \
        QL_MX_(p, 4, 22); QL_MX_(p, 4, 13); QL_MX_(p, 14, 23); QL_MX_(p, 5, 23); \
        QL_MX_(p, 5, 14); QL_MX_(p, 15, 24); QL_MX_(p, 6, 24); QL_MX_(p, 6, 15); \
        QL_MX_(p, 7, 16); QL_MX_(p, 7, 19); QL_MX_(p, 13, 21); QL_MX_(p, 15, 23); \
        QL_MX_(p, 7, 13); QL_MX_(p, 7, 15); QL_MX_(p, 1, 9); QL_MX_(p, 3, 11); \
        QL_MX_(p, 5, 17); QL_MX_(p, 11, 17); QL_MX_(p, 9, 17); QL_MX_(p, 4, 10); \
        QL_MX_(p, 6, 12); QL_MX_(p, 7, 14); QL_MX_(p, 4, 6); QL_MX_(p, 4, 7); \
        QL_MX_(p, 12, 14); QL_MX_(p, 10, 14); QL_MX_(p, 6, 7); QL_MX_(p, 10, 12); \
        QL_MX_(p, 6, 10); QL_MX_(p, 6, 17); QL_MX_(p, 12, 17); QL_MX_(p, 7, 17); \
        QL_MX_(p, 7, 10); QL_MX_(p, 12, 18); QL_MX_(p, 7, 12); QL_MX_(p, 10, 18); \
        QL_MX_(p, 12, 20); QL_MX_(p, 10, 20); QL_MX_(p, 10, 12); \
    } while (0)
// clang-format on

#endif
