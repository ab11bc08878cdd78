// The median selects the middle elements of each line instead of sorting
// it; these cases check the selection against the stable ascending sort on
// the host (NaN after every number, equal elements in their line order), bit
// for bit, 0 and -0 included: lines of 1 to 9 elements and long lines whose
// order defeats simple pivots, duplicates, every dimension, every accepted
// type, views and pending inputs, and the whole-array median.
#include "statistics_util.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace stattest;

namespace {

using MedianTypes =
    ::testing::Types<float, double, int, unsigned, unsigned char, short, unsigned short>;

template <typename T>
using MedianOf = std::conditional_t<std::is_same_v<T, double>, double, float>;

template <typename T>
bool sortsBefore(T a, T b) {
    if constexpr (std::is_floating_point_v<T>)
        return std::isnan(b) ? !std::isnan(a) : a < b;
    else
        return a < b;
}

// The median of line as the sort gives it: the middle element, or the mean
// of the middle two (f64 halves each; the others add in double and round
// once to f32).
template <typename T>
MedianOf<T> referenceMedian(std::vector<T> line) {
    std::stable_sort(line.begin(), line.end(), sortsBefore<T>);
    const size_t mid = (line.size() + 1) / 2;
    const T a = line[mid - 1];
    if (line.size() % 2 == 1) return static_cast<MedianOf<T>>(a);
    const T b = line[mid];
    if constexpr (std::is_same_v<T, double>)
        return a * 0.5 + b * 0.5;
    else
        return static_cast<float>((double(a) + double(b)) * 0.5);
}

// Equal bit for bit, except that any NaN equals any NaN.
template <typename R>
bool sameValue(R want, R got) {
    if (std::isnan(want) || std::isnan(got)) return std::isnan(want) && std::isnan(got);
    return std::memcmp(&want, &got, sizeof(R)) == 0;
}

// Values from a small range, so that lines hold many duplicates; floats also
// get -0, 0 and NaN.
template <typename T>
std::vector<T> duplicateData(size_t n, unsigned seed) {
    std::vector<T> out(n);
    unsigned s = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; i++) {
        s = s * 1103515245u + 12345u;
        const int r = int((s >> 16) % 12);
        if constexpr (std::is_floating_point_v<T>) {
            if (r == 0)
                out[i] = T(-0.0);
            else if (r == 1)
                out[i] = T(0);
            else if (r == 2)
                out[i] = T(NAN);
            else
                out[i] = T(r - 6) / T(4);
        } else {
            out[i] = static_cast<T>(r + 1);
        }
    }
    return out;
}

// Long-line orders that push a median-of-three pivot to its worst.
template <typename T>
std::vector<T> orderedData(size_t n, int kind) {
    std::vector<T> out(n);
    for (size_t i = 0; i < n; i++) {
        size_t v = i;
        if (kind == 1) v = n - i;                            // descending
        if (kind == 2) v = 7;                                // all equal
        if (kind == 3) v = i < n / 2 ? i : n - i;            // organ pipe
        if (kind == 4) v = i % 2 ? i : n - i;                // interleaved ends
        if (kind == 5) v = (i % 2 ? n / 2 + i / 2 : i / 2);  // two sorted halves mixed
        out[i] = static_cast<T>(v % 250);
    }
    return out;
}

template <typename T>
void expectMedianAlong(ql_array in, const std::vector<T> &values, std::vector<dim_t> dims,
                       const std::string &what) {
    using R = MedianOf<T>;
    dims.resize(4, 1);
    const std::vector<dim_t> st = {1, dims[0], dims[0] * dims[1], dims[0] * dims[1] * dims[2]};
    for (int dim = 0; dim < 4; dim++) {
        if (dims[size_t(dim)] == 0) continue;
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_median(out.out(), in, dim)) << lastError();
        const std::vector<R> got = readBack<R>(out);
        size_t line = 0;
        bool allSame = true;
        for (dim_t l = 0; l < (dim == 3 ? 1 : dims[3]); l++)
            for (dim_t k = 0; k < (dim == 2 ? 1 : dims[2]); k++)
                for (dim_t j = 0; j < (dim == 1 ? 1 : dims[1]); j++)
                    for (dim_t i = 0; i < (dim == 0 ? 1 : dims[0]); i++, line++) {
                        std::vector<T> lineValues;
                        const dim_t base = i * st[0] + j * st[1] + k * st[2] + l * st[3];
                        for (dim_t p = 0; p < dims[size_t(dim)]; p++)
                            lineValues.push_back(values[size_t(base + p * st[size_t(dim)])]);
                        const R want = referenceMedian(lineValues);
                        if (allSame && !sameValue(want, got[line])) {
                            allSame = false;
                            ADD_FAILURE()
                                << what << " along " << dim << ", line " << line << ": want "
                                << want << " (sign " << std::signbit(want) << "), got " << got[line]
                                << " (sign " << std::signbit(got[line]) << ")";
                        }
                    }
    }
    if (dims[0] * dims[1] * dims[2] * dims[3] >= 2) {
        double re = 0;
        ASSERT_EQ(QL_SUCCESS, ql_median_all(&re, nullptr, in)) << lastError();
        const R want = referenceMedian(values);
        EXPECT_TRUE(sameValue(double(want), re))
            << what << ": median_all " << re << " for " << want;
    }
}

template <typename T>
class MedianSelect : public ::testing::Test {};
TYPED_TEST_SUITE(MedianSelect, MedianTypes);

// Lines of 1 to 9 elements along every dimension, with many duplicates.
TYPED_TEST(MedianSelect, ShortLinesWithDuplicatesAlongEveryDimension) {
    using T = TypeParam;
    const std::vector<std::vector<dim_t>> shapes = {
        {1, 5, 2, 3}, {2, 3, 4, 1}, {3, 1, 5, 2}, {6, 7, 8, 9}, {9, 2, 1, 4}};
    unsigned seed = 1;
    for (const auto &dims : shapes) {
        const size_t n = size_t(dims[0] * dims[1] * dims[2] * dims[3]);
        const std::vector<T> values = duplicateData<T>(n, seed++);
        Handle in = hostArray(values, dims);
        expectMedianAlong<T>(in, values, dims, shapeText(dims));
    }
}

// Long lines, even and odd, in orders that defeat simple pivots, and random
// duplicates; along dimension 0 (contiguous lines) and 1 (strided ones).
TYPED_TEST(MedianSelect, LongLinesInAdverseOrders) {
    using T = TypeParam;
    for (size_t n : {1000, 1001}) {
        for (int kind = 0; kind <= 6; kind++) {
            std::vector<T> line = kind == 6 ? duplicateData<T>(n, 99) : orderedData<T>(n, kind);
            std::vector<T> values = line;
            values.insert(values.end(), line.rbegin(), line.rend());
            Handle column = hostArray(values, {dim_t(n), 2});
            expectMedianAlong<T>(column, values, {dim_t(n), 2},
                                 "order " + std::to_string(kind) + " of " + std::to_string(n));
        }
    }
}

// Strided views (one through indexing, one with a step along dimension 0,
// which indexing would have copied) and a pending expression take the
// selection's path too.
TYPED_TEST(MedianSelect, ViewsAndPendingInputs) {
    using T = TypeParam;
    const std::vector<dim_t> dims = {9, 8, 3, 2};
    const std::vector<T> values = duplicateData<T>(9 * 8 * 3 * 2, 7);
    Handle parent = hostArray(values, dims);
    auto pick = [&](const std::vector<ql_seq> &seqs) {
        std::vector<T> out;
        for (double l = seqs[3].begin; l <= seqs[3].end; l += seqs[3].step)
            for (double k = seqs[2].begin; k <= seqs[2].end; k += seqs[2].step)
                for (double j = seqs[1].begin; j <= seqs[1].end; j += seqs[1].step)
                    for (double i = seqs[0].begin; i <= seqs[0].end; i += seqs[0].step)
                        out.push_back(values[size_t(i + 9 * (j + 8 * (k + 3 * l)))]);
        return out;
    };
    const std::vector<ql_seq> columns = {{0, 8, 1}, {0, 7, 3}, {0, 2, 1}, {0, 1, 1}};
    Handle indexed;
    ASSERT_EQ(QL_SUCCESS, ql_index(indexed.out(), parent, 4, columns.data()));
    expectMedianAlong<T>(indexed, pick(columns), {9, 3, 3, 2}, "indexed view");
    const std::vector<ql_seq> stepped = {{1, 7, 2}, {0, 7, 3}, {0, 2, 1}, {0, 1, 1}};
    Handle view = viewOf<T>(parent, stepped);
    expectMedianAlong<T>(view, pick(stepped), {4, 3, 3, 2}, "view stepping along dimension 0");

    Handle zero = pendingConstant<T>(dims, T(0));
    Handle pending;
    ASSERT_EQ(QL_SUCCESS, ql_add(pending.out(), parent, zero, false));
    std::vector<T> sums;
    for (T v : values) sums.push_back(static_cast<T>(v + T(0)));
    expectMedianAlong<T>(pending, sums, dims, "pending sum");
}

// An input that drives the selection's pivot rule (median of the first,
// middle and last elements of the open part, the middle one moved next to
// the first) to its worst: the values are fixed lazily while a host copy of
// the selection runs, each comparison of two still-open values fixing the
// pivot candidate at the next lowest value. The selection on it needs about
// n / 2 partitions, far beyond the 2 log2(n) + 8 after which the kernels
// finish with their bounded fallback.
class PivotAdversary {
    std::vector<int> val_;
    int gas_, nextSolid_ = 0, candidate_ = -1;

  public:
    int partitions = 0;
    explicit PivotAdversary(int n) : val_(size_t(n), n), gas_(n) {}
    bool less(int x, int y) {
        int &vx = val_[size_t(x)], &vy = val_[size_t(y)];
        if (vx == gas_ && vy == gas_) (x == candidate_ ? vx : vy) = nextSolid_++;
        if (vx == gas_)
            candidate_ = x;
        else if (vy == gas_)
            candidate_ = y;
        return vx < vy;
    }
    // The selection of position k over positions p, as the kernels run it
    // (without their fallback).
    void select(std::vector<int> &p, int k) {
        int l = 0, ir = int(p.size()) - 1;
        auto lt = [&](int i, int j) { return less(p[size_t(i)], p[size_t(j)]); };
        auto sw = [&](int i, int j) { std::swap(p[size_t(i)], p[size_t(j)]); };
        for (;;) {
            if (ir <= l + 1) {
                if (ir == l + 1 && lt(ir, l)) sw(l, ir);
                return;
            }
            partitions++;
            const int mid = l + (ir - l) / 2;
            sw(mid, l + 1);
            if (lt(ir, l)) sw(l, ir);
            if (lt(ir, l + 1)) sw(l + 1, ir);
            if (lt(l + 1, l)) sw(l, l + 1);
            int i = l + 1, j = ir;
            const int a = p[size_t(l + 1)];
            for (;;) {
                do i++;
                while (less(p[size_t(i)], a));
                do j--;
                while (less(a, p[size_t(j)]));
                if (j < i) break;
                sw(i, j);
            }
            p[size_t(l + 1)] = p[size_t(j)];
            p[size_t(j)] = a;
            if (j >= k) ir = j - 1;
            if (j <= k) l = i;
        }
    }
    const std::vector<int> &values() const { return val_; }
};

TYPED_TEST(MedianSelect, AdversarialLineTakesTheBoundedFallback) {
    using T = TypeParam;
    for (int n : {250, 251}) {  // values up to n, within u8
        PivotAdversary adversary(n);
        std::vector<int> positions(static_cast<size_t>(n));
        for (int i = 0; i < n; i++) positions[size_t(i)] = i;
        adversary.select(positions, (n + 1) / 2 - 1);
        ASSERT_GT(adversary.partitions, n / 4) << "the input does not defeat the pivot rule";
        std::vector<T> values;
        for (int v : adversary.values()) values.push_back(static_cast<T>(v));
        Handle column = hostArray(values, {dim_t(n)});
        expectMedianAlong<T>(column, values, {dim_t(n)}, "adversarial " + std::to_string(n));
    }
}

}  // namespace
