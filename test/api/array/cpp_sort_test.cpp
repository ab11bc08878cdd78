// Sorting and set operations of the class interface: the one-result forms,
// the two-result forms replacing both outputs only on success, and the
// lower-case set names.
#include "api/cpp_test_util.hpp"

using cpptest::floats;
using cpptest::thrown;
using cpptest::values;

namespace {

// Covers the one-result sort by its defaults (dimension 0, ascending), then with both arguments
// given, and then the form that also returns indices. The matrix is stored by columns, {3, 1, 2}
// and {6, 5, 4}, so a descending sort along dimension 1 compares 3 with 6, 1 with 5 and 2 with 4,
// and moves the larger of each pair to the first column.
TEST(CppSort, SortsAlongADimension) {
    const ql::array col = floats({3, 1, 2}, 3);
    EXPECT_EQ((std::vector<float>{1, 2, 3}), values<float>(ql::sort(col)));
    EXPECT_EQ((std::vector<float>{3, 2, 1}), values<float>(ql::sort(col, 0, false)));
    const ql::array m = floats({3, 1, 2, 6, 5, 4}, 3, 2);
    EXPECT_EQ((std::vector<float>{6, 5, 4, 3, 1, 2}), values<float>(ql::sort(m, 1, false)));

    // Indices are positions in the input: the value 1 came from position 1, 2 from position 2 and
    // 3 from position 0, hence {1, 2, 0}. They are u32 although the data is f32.
    ql::array vals, idx;
    ql::sort(vals, idx, col);
    EXPECT_EQ((std::vector<float>{1, 2, 3}), values<float>(vals));
    EXPECT_EQ(u32, idx.type());
    EXPECT_EQ((std::vector<unsigned>{1, 2, 0}), values<unsigned>(idx));
    ql::sort(vals, idx, col, 0, false);
    EXPECT_EQ((std::vector<unsigned>{0, 2, 1}), values<unsigned>(idx));

    // Three refusals with three codes: no elements, a dimension past the last of four, and complex
    // data.
    EXPECT_EQ(QL_ERR_INVALID_SIZE, thrown([&] { return ql::sort(ql::array(0, f32)); }).err());
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, thrown([&] { return ql::sort(col, 4); }).err());
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, thrown([&] { return ql::sort(ql::array(3, c32)); }).err());
}

TEST(CppSort, TwoResultFormsReplaceBothOutputsOnlyOnSuccess) {
    const ql::array keys = floats({2, 1}, 2);
    const std::vector<int> v = {10, 20};
    const ql::array vals(2, v.data());
    // Both outputs start with another length than the result, and outVals with another type, so a
    // pass shows that the arrays are replaced and not written into. Key 1 sits at position 1 and
    // therefore brings the value 20 to the front.
    ql::array outKeys = floats({7, 7, 7}, 3), outVals = floats({8}, 1);
    ql::sort(outKeys, outVals, keys, vals);
    EXPECT_EQ((std::vector<float>{1, 2}), values<float>(outKeys));
    EXPECT_EQ(s32, outVals.type());
    EXPECT_EQ((std::vector<int>{20, 10}), values<int>(outVals));

    const ql::array wrongShape = floats({1, 2, 3}, 3);
    // One marker pair serves all three failing calls, so the two checks after them cover each
    // call. Complex keys give a type mismatch when values are passed along, but an unsupported
    // type in the index form.
    ql::array keptKeys = floats({5}, 1), keptVals = floats({6}, 1);
    EXPECT_EQ(QL_ERR_INVALID_SIZE,
              thrown([&] { ql::sort(keptKeys, keptVals, keys, wrongShape); }).err());
    EXPECT_EQ(QL_ERR_TYPE_MISMATCH,
              thrown([&] { ql::sort(keptKeys, keptVals, ql::array(2, c64), vals); }).err());
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE,
              thrown([&] { ql::sort(keptKeys, keptVals, ql::array(2, c64)); }).err());
    EXPECT_EQ((std::vector<float>{5}), values<float>(keptKeys));
    EXPECT_EQ((std::vector<float>{6}), values<float>(keptVals));

    // An output may also be the input.
    ql::array a = floats({3, 1, 2}, 3), order;
    // The indices still refer to the order a had before the call overwrote it.
    ql::sort(a, order, a);
    EXPECT_EQ((std::vector<float>{1, 2, 3}), values<float>(a));
    EXPECT_EQ((std::vector<unsigned>{1, 2, 0}), values<unsigned>(order));
}

TEST(CppSet, UniqueUnionIntersect) {
    const ql::array a = floats({3, 1, 3, 2}, 4);
    EXPECT_EQ((std::vector<float>{1, 2, 3}), values<float>(ql::setUnique(a)));
    // With true the input is taken as already sorted, so only equal neighbours are merged: the two
    // 3s are apart and both stay. The row {1, 1, 3, 2, 2} below has equal neighbours and shrinks
    // to {1, 3, 2}.
    EXPECT_EQ((std::vector<float>{3, 1, 3, 2}), values<float>(ql::setUnique(a, true)));
    EXPECT_EQ((std::vector<float>{1, 3, 2}),
              values<float>(ql::setunique(floats({1, 1, 3, 2, 2}, 1, 5), true)));
    EXPECT_EQ((std::vector<float>{1, 2, 3}), values<float>(ql::setunique(a)));

    const ql::array x = floats({2, 1}, 2), y = floats({2, 3}, 1, 2);
    EXPECT_EQ((std::vector<float>{1, 2, 3}), values<float>(ql::setUnion(x, y)));
    EXPECT_EQ((std::vector<float>{2}), values<float>(ql::setIntersect(x, y)));
    // The flag promises sorted inputs without duplicates, so {1, 2} is passed here and not x,
    // which holds {2, 1}.
    EXPECT_EQ((std::vector<float>{1, 2, 3}),
              values<float>(ql::setunion(floats({1, 2}, 2), y, true)));
    EXPECT_EQ((std::vector<float>{2}), values<float>(ql::setintersect(floats({1, 2}, 2), y, true)));
    // The result is a column even though y is a row.
    EXPECT_EQ(1, ql::setUnion(x, y).dims(1));

    // Not vectors, or of two element types: refused; the lower-case names
    // report under the camel-case function.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { return ql::setUnique(floats({1}, 1)); }).err());
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] {
                                           return ql::setUnique(floats({1, 2, 3, 4}, 2, 2));
                                       }).err());
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              thrown([&] { return ql::setUnion(x, ql::array(2, s32)); }).err());
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE,
              thrown([&] { return ql::setIntersect(ql::array(2, c32), ql::array(2, c32)); }).err());
    const ql::exception e = thrown([&] { return ql::setunique(floats({1}, 1)); });
    EXPECT_NE(std::string::npos, std::string(e.what()).find("setUnique"));
}

}  // namespace
