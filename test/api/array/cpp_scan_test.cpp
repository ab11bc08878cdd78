// Scans and where of the class interface, and index arrays of b8.
#include "api/cpp_test_util.hpp"

using cpptest::floats;
using cpptest::thrown;
using cpptest::values;

namespace {

// Checks running sums and the positions of nonzero elements, mostly through element types: b8 and
// b8 sums count in u32, s16 sums in s32. where is refused while the gfor flag is set, so the flag
// is cleared before the error is examined.
TEST(CppScan, AccumAndWhere) {
    const char b[3] = {1, 0, 1};
    const ql::array bools(3, b);
    EXPECT_EQ(u32, ql::accum(bools).type());
    EXPECT_EQ((std::vector<unsigned>{1, 1, 2}), values<unsigned>(ql::accum(bools)));
    EXPECT_EQ(s32, ql::accum(ql::array(3, s16)).type());
    EXPECT_EQ(b8, ql::accum(bools, 1).type());
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { return ql::accum(bools, -1); }).err());

    const ql::array w = ql::where(floats({0, 5, 0, 7}, 4));
    EXPECT_EQ(u32, w.type());
    EXPECT_EQ((std::vector<unsigned>{1, 3}), values<unsigned>(w));
    ql::gforSet(true);
    const ql::exception e = thrown([&] { return ql::where(bools); });
    ql::gforSet(false);
    EXPECT_EQ(QL_ERR_RUNTIME, e.err());
    EXPECT_NE(std::string::npos, std::string(e.what()).find("WHERE can not be used inside GFOR"));
}

TEST(CppScan, BooleanIndexSelectsWhereTrue) {
    const char mask[4] = {0, 1, 0, 1};
    const ql::array v = floats({10, 11, 12, 13}, 4);
    // The b8 mask acts as a list of positions: {0, 1, 0, 1} picks elements 1 and 3.
    EXPECT_EQ((std::vector<float>{11, 13}), values<float>(v(ql::array(4, mask))));
}

}  // namespace
