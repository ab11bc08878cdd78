// Small inputs that take the OpenCL reduction, index-reduction, scan and
// sort kernels through their one- and two-pass paths along every dimension.
// CI runs these tests once more under a data-race checker (the race stage
// of scripts/test.sh), which sees the races of work-items that a missing
// barrier leaves; here they check the results against host references.
#include "api/api_test_util.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

using namespace apitest;

namespace {

struct Shape {
    std::vector<dim_t> dims;
    int dim;
};

// One pass and two along each dimension, and lines shorter than a block.
const Shape kShapes[] = {{{300, 3}, 0}, {{8200, 2}, 0},   {{5, 40}, 1},       {{33, 3}, 1},
                         {{3, 300}, 1}, {{2, 3, 300}, 2}, {{2, 1, 1, 300}, 3}};

std::string text(const Shape &s) {
    std::string t;
    for (dim_t d : s.dims) t += (t.empty() ? "" : "x") + std::to_string(d);
    return t + " along " + std::to_string(s.dim);
}

dim_t count(std::vector<dim_t> dims) {
    dim_t n = 1;
    for (dim_t d : dims) n *= d;
    return n;
}

// Small integers with repeats, so that sums are exact and every line has
// ties for the index reductions.
std::vector<float> values(dim_t n) {
    std::vector<float> v(static_cast<size_t>(n));
    for (size_t i = 0; i < v.size(); i++) v[i] = float((i * 2654435761u >> 7) % 13);
    return v;
}

// Calls line(first, stride, length, out) for every line along dim of a
// dense array of dims, out counting the lines in order.
template <typename Line>
void forEachLine(std::vector<dim_t> dims, int dim, Line &&line) {
    dims.resize(4, 1);
    const dim_t st[4] = {1, dims[0], dims[0] * dims[1], dims[0] * dims[1] * dims[2]};
    std::vector<dim_t> odims = dims;
    odims[dim] = 1;
    size_t out = 0;
    for (dim_t l = 0; l < odims[3]; l++)
        for (dim_t k = 0; k < odims[2]; k++)
            for (dim_t j = 0; j < odims[1]; j++)
                for (dim_t i = 0; i < odims[0]; i++, out++)
                    line(i + j * st[1] + k * st[2] + l * st[3], st[dim], dims[dim], out);
}

}  // namespace

TEST(RaceInputs, Reduce) {
    for (const Shape &s : kShapes) {
        SCOPED_TRACE(text(s));
        const std::vector<float> in = values(count(s.dims));
        Handle a = hostArray(in, s.dims), sum, max;
        ASSERT_EQ(QL_SUCCESS, ql_sum(sum.out(), a, s.dim)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_max(max.out(), a, s.dim)) << lastError();
        const std::vector<float> gotSum = readBack<float>(sum), gotMax = readBack<float>(max);
        forEachLine(s.dims, s.dim, [&](dim_t first, dim_t stride, dim_t n, size_t o) {
            float want = 0, top = in[size_t(first)];
            for (dim_t p = 0; p < n; p++) {
                want += in[size_t(first + p * stride)];
                top = std::max(top, in[size_t(first + p * stride)]);
            }
            ASSERT_EQ(want, gotSum[o]) << "line " << o;
            ASSERT_EQ(top, gotMax[o]) << "line " << o;
        });
    }
    const std::vector<float> whole = values(5000);
    Handle a = hostArray(whole, {5000});
    double re = 0, im = 0;
    ASSERT_EQ(QL_SUCCESS, ql_sum_all(&re, &im, a));
    EXPECT_EQ(std::accumulate(whole.begin(), whole.end(), 0.0), re);
}

TEST(RaceInputs, IndexReduce) {
    for (const Shape &s : kShapes) {
        SCOPED_TRACE(text(s));
        const std::vector<float> in = values(count(s.dims));
        Handle a = hostArray(in, s.dims), val, idx;
        ASSERT_EQ(QL_SUCCESS, ql_imin(val.out(), idx.out(), a, s.dim)) << lastError();
        const std::vector<float> gotVal = readBack<float>(val);
        const std::vector<unsigned> gotIdx = readBack<unsigned>(idx);
        forEachLine(s.dims, s.dim, [&](dim_t first, dim_t stride, dim_t n, size_t o) {
            // The minimum takes the last of equal values.
            dim_t best = 0;
            for (dim_t p = 1; p < n; p++)
                if (in[size_t(first + p * stride)] <= in[size_t(first + best * stride)]) best = p;
            ASSERT_EQ(unsigned(best), gotIdx[o]) << "line " << o;
            ASSERT_EQ(in[size_t(first + best * stride)], gotVal[o]) << "line " << o;
        });
    }
    const std::vector<float> whole = values(9000);
    Handle a = hostArray(whole, {9000});
    double re = 0, im = 0;
    unsigned at = 0;
    ASSERT_EQ(QL_SUCCESS, ql_imax_all(&re, &im, &at, a));
    EXPECT_EQ(size_t(at), size_t(std::max_element(whole.begin(), whole.end()) - whole.begin()));
}

TEST(RaceInputs, ScanAndWhere) {
    for (const Shape &s : kShapes) {
        SCOPED_TRACE(text(s));
        const std::vector<float> in = values(count(s.dims));
        Handle a = hostArray(in, s.dims), out;
        ASSERT_EQ(QL_SUCCESS, ql_accum(out.out(), a, s.dim)) << lastError();
        const std::vector<float> got = readBack<float>(out);
        forEachLine(s.dims, s.dim, [&](dim_t first, dim_t stride, dim_t n, size_t) {
            float run = 0;
            for (dim_t p = 0; p < n; p++) {
                const size_t at = size_t(first + p * stride);
                run += in[at];
                ASSERT_EQ(run, got[at]) << "element " << at;
            }
        });
        Handle where;
        ASSERT_EQ(QL_SUCCESS, ql_where(where.out(), a)) << lastError();
        std::vector<unsigned> want;
        for (size_t i = 0; i < in.size(); i++)
            if (in[i] != 0) want.push_back(unsigned(i));
        EXPECT_EQ(want, readBack<unsigned>(where));
    }
}

TEST(RaceInputs, Sort) {
    const Shape shapes[] = {{{1000}, 0}, {{40, 6}, 0}, {{6, 40}, 1}};
    for (const Shape &s : shapes) {
        SCOPED_TRACE(text(s));
        const std::vector<float> in = values(count(s.dims));
        Handle a = hostArray(in, s.dims), sorted, keys, perm;
        ASSERT_EQ(QL_SUCCESS, ql_sort(sorted.out(), a, unsigned(s.dim), true)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_sort_index(keys.out(), perm.out(), a, unsigned(s.dim), false))
            << lastError();
        const std::vector<float> up = readBack<float>(sorted), down = readBack<float>(keys);
        const std::vector<unsigned> from = readBack<unsigned>(perm);
        forEachLine(s.dims, s.dim, [&](dim_t first, dim_t stride, dim_t n, size_t) {
            std::vector<float> line;
            for (dim_t p = 0; p < n; p++) line.push_back(in[size_t(first + p * stride)]);
            std::vector<float> want = line;
            std::stable_sort(want.begin(), want.end());
            for (dim_t p = 0; p < n; p++) {
                const size_t at = size_t(first + p * stride);
                ASSERT_EQ(want[size_t(p)], up[at]) << "element " << at;
                ASSERT_EQ(want[size_t(n - 1 - p)], down[at]) << "element " << at;
                ASSERT_EQ(line[from[at]], down[at]) << "position of element " << at;
            }
        });
    }
}
