// where on a CPU device, in its staged form (the indices go out as whole
// cache lines, with non-temporal stores and the vector compress instruction
// where the device's compiler offers them) and in its portable form (OpenCL
// C alone, each group's indices stored in place): every pattern of non-zero
// elements among sixteen, in one long row whose bands end inside a group,
// in a view that starts inside a group, and in rows of a view.
#include "api/api_test_util.hpp"
#include "common/scan_reference.hpp"

#include <kernel/array/where_lines.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace apitest;

namespace {

template <typename T>
bool nonZero(T v) {
    return v != T(0);
}

// Group g of sixteen elements holds the bits of g % 65536.
template <typename T>
std::vector<T> patterns(size_t n) {
    std::vector<T> values(n);
    for (size_t i = 0; i < n; i++) {
        const size_t group = (i / 16) % 65536;
        values[i] = ((group >> (i % 16)) & 1) ? static_cast<T>(1 + i % 3) : static_cast<T>(0);
    }
    return values;
}

template <typename T>
void expectPatterns() {
    SCOPED_TRACE(dtypeOf<T>());
    const size_t n = 16 * 65536 + 21;
    const std::vector<T> values = patterns<T>(n);
    {
        Handle in = hostArray(values, {dim_t(n)});
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_where(out.out(), in)) << lastError();
        EXPECT_EQ(qltest::serialWhere(values, nonZero<T>), readBack<unsigned>(out));
    }
    {
        Handle parent = hostArray(values, {dim_t(n)});
        Handle view = viewOf<T>(parent, {{3, dim_t(n) - 2, 1}});
        const std::vector<T> seen(values.begin() + 3, values.end() - 1);
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_where(out.out(), view)) << lastError();
        EXPECT_EQ(qltest::serialWhere(seen, nonZero<T>), readBack<unsigned>(out));
    }
    {
        // 300 rows of 41 of a 45 x 300 array.
        const std::vector<T> grid(values.begin(), values.begin() + 45 * 300);
        Handle parent = hostArray(grid, {45, 300});
        Handle view = viewOf<T>(parent, {{2, 42, 1}, {0, 299, 1}});
        std::vector<T> seen;
        for (size_t row = 0; row < 300; row++)
            seen.insert(seen.end(), grid.begin() + 45 * row + 2, grid.begin() + 45 * row + 43);
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_where(out.out(), view)) << lastError();
        EXPECT_EQ(qltest::serialWhere(seen, nonZero<T>), readBack<unsigned>(out));
    }
}

void expectAllTypes() {
    expectPatterns<float>();
    expectPatterns<double>();
    expectPatterns<int>();
    expectPatterns<short>();
    expectPatterns<unsigned char>();
    expectPatterns<unsigned long long>();
    // NaN counts and -0 does not inside a group.
    std::vector<float> signs(16 * 9 + 3, 0.f);
    for (size_t i = 0; i < signs.size(); i++)
        signs[i] = i % 4 == 1 ? std::nanf("") : (i % 4 == 2 ? -0.f : 0.f);
    Handle in = hostArray(signs, {dim_t(signs.size())});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_where(out.out(), in)) << lastError();
    EXPECT_EQ(qltest::serialWhere(signs, [](float v) { return v != 0.f; }),
              readBack<unsigned>(out));
}

struct PortableWhere {
    PortableWhere() { opencl::kernel::allowWhereCompress(false); }
    ~PortableWhere() { opencl::kernel::allowWhereCompress(true); }
};

}  // namespace

TEST(WhereLines, EveryPatternOfSixteenWithTheDevicesCompress) { expectAllTypes(); }

TEST(WhereLines, EveryPatternOfSixteenInOpenCLCAlone) {
    PortableWhere portable;
    expectAllTypes();
}
