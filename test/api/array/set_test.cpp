// ql_set_unique, ql_set_union and ql_set_intersect against std::set results.
#include "sort_util.hpp"

#include <limits>
#include <set>

namespace {

using namespace sorttest;

using SetKeyTypes = ::testing::Types<float, double, Bool8, int, unsigned, unsigned char, long long,
                                     unsigned long long, short, unsigned short>;

template <typename T>
class SetTypes : public ::testing::Test {};
TYPED_TEST_SUITE(SetTypes, SetKeyTypes);

template <typename T>
T key(int v) {
    if constexpr (std::is_same_v<T, Bool8>)
        return Bool8{static_cast<unsigned char>(v % 2)};
    else
        return static_cast<T>(v);
}

template <typename T>
std::vector<T> keys(std::initializer_list<int> values) {
    std::vector<T> out;
    for (int v : values) out.push_back(key<T>(v));
    return out;
}

template <typename T>
std::vector<T> distinctSorted(std::vector<T> v) {
    std::sort(v.begin(), v.end(), [](const T &a, const T &b) { return before(a, b, true); });
    v.erase(std::unique(v.begin(), v.end(), [](const T &a, const T &b) { return same(a, b); }),
            v.end());
    return v;
}

template <typename T>
void expectColumn(const std::vector<T> &expected, ql_array actual, const std::string &what) {
    const std::vector<dim_t> d = dimsOf(actual);
    ASSERT_EQ((std::vector<dim_t>{static_cast<dim_t>(expected.size()), 1, 1, 1}), d) << what;
    const std::vector<T> got = readBack<T>(actual);
    for (size_t n = 0; n < expected.size(); n++)
        ASSERT_TRUE(same(expected[n], got[n])) << what << ", element " << n;
}

// Unsorted inputs with repeats, as columns, rows and along dimension 2;
// union and intersection of every pair against the host merge.
TYPED_TEST(SetTypes, UniqueUnionIntersect) {
    using T = TypeParam;
    const std::vector<std::vector<T>> inputs{keys<T>({3, 1, 3, 2, 1}), keys<T>({7, 5, 2}),
                                             keys<T>({1, 2, 2, 5}), keys<T>({9, 8})};
    const std::vector<std::vector<dim_t>> shapes{{5}, {1, 3}, {1, 1, 4}, {1, 2}};
    std::vector<Handle> arrays;
    for (size_t i = 0; i < inputs.size(); i++) arrays.push_back(hostArray<T>(inputs[i], shapes[i]));
    for (size_t i = 0; i < inputs.size(); i++) {
        Handle u;
        ASSERT_EQ(QL_SUCCESS, ql_set_unique(u.out(), arrays[i], false));
        expectColumn(distinctSorted(inputs[i]), u, "unique " + std::to_string(i));
        for (size_t j = 0; j < inputs.size(); j++) {
            const std::vector<T> a = distinctSorted(inputs[i]), b = distinctSorted(inputs[j]);
            std::vector<T> uni, inter;
            auto less = [](const T &x, const T &y) { return before(x, y, true); };
            std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(uni), less);
            std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(inter),
                                  less);
            const std::string what = std::to_string(i) + " with " + std::to_string(j);
            Handle out;
            ASSERT_EQ(QL_SUCCESS, ql_set_union(out.out(), arrays[i], arrays[j], false));
            expectColumn(uni, out, "union " + what);
            ASSERT_EQ(QL_SUCCESS, ql_set_intersect(out.out(), arrays[i], arrays[j], false));
            expectColumn(inter, out, "intersect " + what);
        }
    }
    EXPECT_EQ(inputs[0], readBack<T>(arrays[0]));
}

// The flags are trusted: is_sorted only collapses neighbours, is_unique
// merges the inputs as they are (repeats kept max / min times).
TEST(Set, TrustedFlags) {
    Handle sortedRuns = hostArray<int>({1, 1, 2, 2, 3}, {5});
    Handle unsorted = hostArray<int>({3, 3, 1, 3}, {4});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_set_unique(out.out(), sortedRuns, true));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), readBack<int>(out));
    ASSERT_EQ(QL_SUCCESS, ql_set_unique(out.out(), unsorted, true));
    EXPECT_EQ((std::vector<int>{3, 1, 3}), readBack<int>(out));

    Handle a = hostArray<int>({1, 2, 2, 5}, {4}), b = hostArray<int>({2, 2, 2, 6}, {1, 4});
    ASSERT_EQ(QL_SUCCESS, ql_set_union(out.out(), a, b, true));
    EXPECT_EQ((std::vector<int>{1, 2, 2, 2, 5, 6}), readBack<int>(out));
    ASSERT_EQ(QL_SUCCESS, ql_set_intersect(out.out(), a, b, true));
    EXPECT_EQ((std::vector<int>{2, 2}), readBack<int>(out));
}

// NaN keys: one NaN in a set, after every number; views read through strides.
TEST(Set, NaNEmptyAndViews) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Handle f = hostArray<float>({2, nan, -1, nan, 2, -std::numeric_limits<float>::infinity()}, {6});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_set_unique(out.out(), f, false));
    expectColumn<float>({-std::numeric_limits<float>::infinity(), -1, 2, nan}, out, "nan unique");

    Handle empty(makeHandle<int>(detail::emptyArray<int>(ql::dim4(0, 1, 1, 1))));
    Handle some = hostArray<int>({4, 4, 1}, {3});
    ASSERT_EQ(QL_SUCCESS, ql_set_unique(out.out(), empty, false));
    expectColumn<int>({}, out, "empty unique");
    ASSERT_EQ(QL_SUCCESS, ql_set_union(out.out(), empty, some, false));
    expectColumn<int>({1, 4}, out, "empty union");
    ASSERT_EQ(QL_SUCCESS, ql_set_intersect(out.out(), some, empty, false));
    expectColumn<int>({}, out, "empty intersect");
    for (bool is_unique : {false, true}) {
        ASSERT_EQ(QL_SUCCESS, ql_set_intersect(out.out(), empty, empty, is_unique));
        expectColumn<int>({}, out, "empty both");
    }

    // Row 1 of a 3x4 matrix: a strided view.
    Handle matrix = hostArray<int>({9, 5, 0, 9, 3, 0, 9, 5, 0, 9, 7, 0}, {3, 4});
    Handle row = viewOf<int>(matrix, {{1, 1, 1}, {0, 3, 1}});
    ASSERT_EQ(QL_SUCCESS, ql_set_unique(out.out(), row, false));
    expectColumn<int>({3, 5, 7}, out, "row view");
    Handle sortedRow = viewOf<int>(matrix, {{2, 2, 1}, {0, 3, 1}});
    ASSERT_EQ(QL_SUCCESS, ql_set_union(out.out(), row, sortedRow, false));
    expectColumn<int>({0, 3, 5, 7}, out, "views union");
    Handle distinctRow = viewOf<int>(matrix, {{1, 1, 1}, {1, 3, 2}});  // 3, 7
    ASSERT_EQ(QL_SUCCESS, ql_set_intersect(out.out(), distinctRow, some, true));
    expectColumn<int>({}, out, "view is_unique");
    ASSERT_EQ(QL_SUCCESS, ql_set_union(out.out(), distinctRow, distinctRow, true));
    expectColumn<int>({3, 7}, out, "view union is_unique");
}

TEST(Set, Errors) {
    Handle one = hostArray<float>({1}, {1}), matrix = hostArray<float>({1, 2, 3, 4}, {2, 2});
    Handle f = hostArray<float>({1, 2}, {2}), d = hostArray<double>({1, 2}, {2});
    Handle c = hostArray<CFloat>({{1, 0}, {2, 0}}, {2});
    ql_array out = nullptr;
    struct Case {
        const char *what;
        ql_err got, expected;
        const char *text;
    };
    const Case cases[] = {
        {"unique scalar", ql_set_unique(&out, one, false), QL_ERR_INVALID_ARGUMENT,
         "in_info.isVector()"},
        {"unique matrix", ql_set_unique(&out, matrix, false), QL_ERR_INVALID_ARGUMENT,
         "in_info.isVector()"},
        {"unique complex", ql_set_unique(&out, c, false), QL_ERR_UNSUPPORTED_TYPE, nullptr},
        {"union first", ql_set_union(&out, matrix, c, false), QL_ERR_INVALID_ARGUMENT,
         "first_info.isVector()"},
        {"union second", ql_set_union(&out, f, one, false), QL_ERR_INVALID_ARGUMENT,
         "second_info.isVector()"},
        {"intersect types", ql_set_intersect(&out, f, d, false), QL_ERR_INVALID_ARGUMENT,
         "first_type == second_type"},
        {"intersect complex", ql_set_intersect(&out, c, c, true), QL_ERR_UNSUPPORTED_TYPE, nullptr},
    };
    for (const Case &cs : cases) {
        EXPECT_EQ(cs.expected, cs.got) << cs.what;
        EXPECT_EQ(nullptr, out) << cs.what;
    }
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_set_union(&out, f, one, false));
    EXPECT_NE(std::string::npos, lastError().find("second_info.isVector()"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_set_intersect(&out, f, d, false));
    EXPECT_NE(std::string::npos, lastError().find("first_type == second_type"));
}

}  // namespace
