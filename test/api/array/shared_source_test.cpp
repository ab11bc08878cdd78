// Writes whose source shares the written array's buffer: a view of it, a
// retained or reshaped handle, the array itself, a pending expression over
// it, an index array or a condition in its buffer. The result is the one
// computed from the values before the write, at sizes of one work-group
// (where the CPU forms run the items in order) and of several (where
// work-groups run at once), in place and into a new handle.
#include "index_test_util.hpp"

#include "api/cpp_test_util.hpp"

#include <functional>
#include <string>

namespace apitest {
namespace {

const dim_t kSizes[] = {10, 4099};

// 0 .. n-1: every value distinct, so an element read from a wrong position shows.
template <typename T>
std::vector<T> iota(dim_t n) {
    std::vector<T> out(static_cast<size_t>(n));
    for (dim_t i = 0; i < n; i++) out[size_t(i)] = static_cast<T>(i);
    return out;
}

std::vector<int> positionsOf(const ql_seq &s, dim_t n) {
    std::vector<int> out;
    for (dim_t p : seqPositions(s, n)) out.push_back(static_cast<int>(p));
    return out;
}

template <typename T>
std::vector<T> gathered(const std::vector<T> &values, const std::vector<int> &at) {
    std::vector<T> out;
    for (int p : at) out.push_back(values[static_cast<size_t>(p)]);
    return out;
}

std::string sized(const char *name, dim_t n, bool inPlace) {
    return std::string(name) + ", " + std::to_string(n) + " elements" +
           (inPlace ? ", in place" : ", into a new handle");
}

// a = 0 .. n-1 (s32) written at the positions of one indexer (an index array
// or a sequence) from a source made from a.
TEST(SharedSource, AssignmentReadsTheSourceBeforeWriting) {
    enum class Source { view, itself, retained, reshaped, pendingSum };
    struct Case {
        const char *name;
        ql_seq positions;
        bool bySequence;
        Source source;
        ql_seq from;  // the positions of a that a view or the sum reads
    };
    const ql_seq all{1, 1, 0}, upper{1, -1, 1}, lower{0, -2, 1}, reversed{-1, 0, -1};
    const Case cases[] = {
        {"shift up from a view", upper, false, Source::view, lower},
        {"shift down from a view", lower, false, Source::view, upper},
        {"shift up by a sequence from a view", upper, true, Source::view, lower},
        {"every other from the one before, by a strided view",
         {2, -1, 2},
         false,
         Source::view,
         {0, -3, 2}},
        {"reversal from the array itself", reversed, false, Source::itself, all},
        {"reversal from a retained handle", reversed, false, Source::retained, all},
        {"reversal from a reshaped handle", reversed, false, Source::reshaped, all},
        {"shift up from a pending sum of a view", upper, false, Source::pendingSum, lower},
    };
    for (const dim_t n : kSizes) {
        const std::vector<int> old = iota<int>(n);
        for (const Case &c : cases) {
            for (const bool inPlace : {true, false}) {
                const std::string what = sized(c.name, n, inPlace);
                Handle a = hostArray<int>(old, {n});
                Handle source, view;
                switch (c.source) {
                    case Source::view:
                        *source.out() = viewOf<int>(a, {c.from}).release();
                        break;
                    case Source::itself:
                        break;
                    case Source::retained:
                        ASSERT_EQ(QL_SUCCESS, ql_retain_array(source.out(), a));
                        break;
                    case Source::reshaped: {
                        const dim_t column[1] = {n};
                        ASSERT_EQ(QL_SUCCESS, ql_moddims(source.out(), a, 1, column));
                        break;
                    }
                    case Source::pendingSum:
                        *view.out() = viewOf<int>(a, {c.from}).release();
                        ASSERT_EQ(QL_SUCCESS, ql_add(source.out(), view, view, false));
                        break;
                }
                const ql_array rhs = c.source == Source::itself ? a.get() : source.get();

                const std::vector<int> at = positionsOf(c.positions, n);
                std::vector<int> src = gathered(old, positionsOf(c.from, n));
                if (c.source == Source::pendingSum)
                    for (int &v : src) v *= 2;
                std::vector<int> want = old;
                for (size_t k = 0; k < at.size(); k++) want[static_cast<size_t>(at[k])] = src[k];

                Handle idx = hostArray<int>(at, {dim_t(at.size())});
                const ql_index_t record =
                    c.bySequence ? seqIndexer(c.positions) : arrayIndexer(idx);
                ql_array out = inPlace ? a.get() : nullptr;
                ASSERT_EQ(QL_SUCCESS, ql_assign_gen(&out, a, 1, &record, rhs))
                    << what << ": " << lastError();
                Handle made(inPlace ? nullptr : out);
                EXPECT_EQ(want, readBack<int>(out)) << what;
            }
        }
    }
}

// The index array is the written array (u32, a reversal permutation) or a
// view of it; the values come from the host or from the array itself.
TEST(SharedSource, IndexArraysInTheWrittenBuffer) {
    struct Case {
        const char *name;
        bool positionsFromView, valuesFromItself;
    };
    const Case cases[] = {
        {"positions are the array", false, false},
        {"positions are a view of the array", true, false},
        {"positions and values are the array", false, true},
    };
    for (const dim_t n : kSizes) {
        std::vector<unsigned> old(static_cast<size_t>(n)), values(static_cast<size_t>(n));
        for (dim_t i = 0; i < n; i++) {
            old[size_t(i)] = unsigned(n - 1 - i);
            values[size_t(i)] = unsigned((i + 1) % n);
        }
        for (const Case &c : cases) {
            for (const bool inPlace : {true, false}) {
                const std::string what = sized(c.name, n, inPlace);
                Handle a = hostArray<unsigned>(old, {n});
                Handle positions =
                    c.positionsFromView ? viewOf<unsigned>(a, {{1, 1, 0}}) : Handle();
                Handle host = hostArray<unsigned>(values, {n});
                const ql_index_t record =
                    arrayIndexer(c.positionsFromView ? positions.get() : a.get());
                const ql_array rhs = c.valuesFromItself ? a.get() : host.get();
                const std::vector<unsigned> &src = c.valuesFromItself ? old : values;
                std::vector<unsigned> want = old;
                for (size_t k = 0; k < old.size(); k++) want[old[k]] = src[k];

                ql_array out = inPlace ? a.get() : nullptr;
                ASSERT_EQ(QL_SUCCESS, ql_assign_gen(&out, a, 1, &record, rhs))
                    << what << ": " << lastError();
                Handle made(inPlace ? nullptr : out);
                EXPECT_EQ(want, readBack<unsigned>(out)) << what;
            }
        }
    }
}

// ql_replace of one view of P = 0 .. n by another view of P; the condition
// keeps every keepEvery-th element of the target (none for 0).
TEST(SharedSource, ReplaceReadsTheReplacementBeforeWriting) {
    struct Case {
        const char *name;
        ql_seq target, replacement;
        int keepEvery;
    };
    const ql_seq upper{1, -1, 1}, lower{0, -2, 1};
    const Case cases[] = {
        {"replacement one below the target", upper, lower, 0},
        {"replacement one above the target", lower, upper, 0},
        {"replacement one below, every third kept", upper, lower, 3},
        {"every other from the one before, by strided views", {2, -1, 2}, {0, -3, 2}, 0},
    };
    for (const dim_t n : kSizes) {
        const std::vector<float> old = iota<float>(n + 1);
        for (const Case &c : cases) {
            const std::string what = std::string(c.name) + ", " + std::to_string(n) + " elements";
            Handle parent = hostArray<float>(old, {n + 1});
            Handle target = viewOf<float>(parent, {c.target});
            Handle replacement = viewOf<float>(parent, {c.replacement});
            const std::vector<int> at = positionsOf(c.target, n + 1);
            const std::vector<float> from = gathered(old, positionsOf(c.replacement, n + 1));
            std::vector<Bool8> keep(at.size());
            std::vector<float> want = old;
            for (size_t k = 0; k < at.size(); k++) {
                keep[k].v = c.keepEvery != 0 && k % size_t(c.keepEvery) == 0;
                if (!keep[k].v) want[size_t(at[k])] = from[k];
            }
            Handle cond = hostArray<Bool8>(keep, {dim_t(at.size())});
            ASSERT_EQ(QL_SUCCESS, ql_replace(target, cond, replacement))
                << what << ": " << lastError();
            EXPECT_EQ(want, readBack<float>(parent)) << what;
        }
    }
}

// b8 arrays whose condition is a view of the replaced array's parent, one
// element below the target: the condition is read as it was before the write.
TEST(SharedSource, ReplaceReadsAConditionInTheTargetsBuffer) {
    for (const dim_t n : kSizes) {
        std::vector<Bool8> old(static_cast<size_t>(n + 1));
        for (size_t i = 0; i < old.size(); i++) old[i].v = (i * i + i / 3) % 3 == 1;
        for (const bool scalar : {false, true}) {
            const std::string what = std::string(scalar ? "scalar" : "array") + " replacement, " +
                                     std::to_string(n) + " elements";
            Handle parent = hostArray<Bool8>(old, {n + 1});
            Handle target = viewOf<Bool8>(parent, {{1, -1, 1}});
            Handle cond = viewOf<Bool8>(parent, {{0, -2, 1}});
            std::vector<Bool8> ones(static_cast<size_t>(n), Bool8{1});
            Handle replacement = hostArray<Bool8>(ones, {n});
            std::vector<Bool8> want = old;
            const unsigned char value = scalar ? 0 : 1;
            for (size_t k = 0; k < size_t(n); k++)
                if (!old[k].v) want[k + 1].v = value;
            if (scalar) {
                ASSERT_EQ(QL_SUCCESS, ql_replace_scalar(target, cond, 0.0)) << what;
            } else {
                ASSERT_EQ(QL_SUCCESS, ql_replace(target, cond, replacement)) << what;
            }
            EXPECT_EQ(want, readBack<Bool8>(parent)) << what;
        }
    }
}

// The class interface's writes through proxies and ql::copy, whose sources
// are the parent, a region of it, a copy of the array object or a reshape.
TEST(SharedSource, ProxyWritesReadTheSourceBeforeWriting) {
    struct Case {
        const char *name;
        std::function<void(ql::array &a, dim_t n)> write;
        std::function<std::vector<int>(const std::vector<int> &old)> expected;
    };
    const auto reversal = [](const std::vector<int> &old) {
        return std::vector<int>(old.rbegin(), old.rend());
    };
    const auto shiftUp = [](const std::vector<int> &old) {
        std::vector<int> want = old;
        for (size_t i = 1; i < old.size(); i++) want[i] = old[i - 1];
        return want;
    };
    const auto positions = [](std::vector<int> at) { return cpptest::ints(at, dim_t(at.size())); };
    const auto reversedPositions = [&](dim_t n) { return positions(positionsOf({-1, 0, -1}, n)); };
    const Case cases[] = {
        {"a(reversed) = a", [&](ql::array &a, dim_t n) { a(reversedPositions(n)) = a; }, reversal},
        {"a(positions 1..) = a(0 .. n-2)",
         [&](ql::array &a, dim_t n) {
             a(positions(positionsOf({1, -1, 1}, n))) = a(ql::seq(0, double(n - 2)));
         },
         shiftUp},
        {"a(reversed) = a copy of the array object",
         [&](ql::array &a, dim_t n) {
             const ql::array held(a);
             a(reversedPositions(n)) = held;
         },
         reversal},
        {"a(reversed) = a reshape of a",
         [&](ql::array &a, dim_t n) { a(reversedPositions(n)) = ql::moddims(a, n); }, reversal},
        {"copy onto positions 1.. from a(0 .. n-2)",
         [&](ql::array &a, dim_t n) {
             ql::copy(a, a(ql::seq(0, double(n - 2))), positions(positionsOf({1, -1, 1}, n)),
                      ql::span);
         },
         shiftUp},
        {"a(reversed) += a", [&](ql::array &a, dim_t n) { a(reversedPositions(n)) += a; },
         [](const std::vector<int> &old) {
             std::vector<int> want(old.size());
             for (size_t i = 0; i < old.size(); i++) want[i] = old[i] + old[old.size() - 1 - i];
             return want;
         }},
    };
    for (const dim_t n : kSizes) {
        const std::vector<int> old = iota<int>(n);
        for (const Case &c : cases) {
            const std::string what = std::string(c.name) + ", " + std::to_string(n) + " elements";
            ql::array a = cpptest::ints(old, n);
            c.write(a, n);
            EXPECT_EQ(c.expected(old), cpptest::values<int>(a)) << what;
        }
    }
}

// A matrix written along each dimension from a region of itself: rows moved
// down by ql::copy from the rows above, columns reversed through a proxy.
TEST(SharedSource, MatrixRegionsFromTheSameMatrix) {
    const dim_t rows = 64, cols = 67;  // several work-groups of elements
    const std::vector<int> old = iota<int>(rows * cols);
    const auto at = [&](const std::vector<int> &v, dim_t r, dim_t c) {
        return v[size_t(r + rows * c)];
    };
    struct Case {
        const char *name;
        std::function<void(ql::array &m)> write;
        std::function<int(dim_t r, dim_t c)> expected;
    };
    const ql::array down = cpptest::ints(positionsOf({1, -1, 1}, rows), rows - 1);
    const ql::array reversed = cpptest::ints(positionsOf({-1, 0, -1}, cols), cols);
    const Case cases[] = {
        {"ql::copy of rows 0 .. rows-2 onto rows 1 ..",
         [&](ql::array &m) {
             ql::copy(m, m(ql::seq(0, double(rows - 2)), ql::span), down, ql::span);
         },
         [&](dim_t r, dim_t c) { return at(old, r == 0 ? 0 : r - 1, c); }},
        {"m(span, reversed columns) = m", [&](ql::array &m) { m(ql::span, reversed) = m; },
         [&](dim_t r, dim_t c) { return at(old, r, cols - 1 - c); }},
    };
    for (const Case &c : cases) {
        ql::array m = cpptest::ints(old, rows, cols);
        c.write(m);
        std::vector<int> want(old.size());
        for (dim_t j = 0; j < cols; j++)
            for (dim_t i = 0; i < rows; i++) want[size_t(i + rows * j)] = c.expected(i, j);
        EXPECT_EQ(want, cpptest::values<int>(m)) << c.name;
    }
}

}  // namespace
}  // namespace apitest
