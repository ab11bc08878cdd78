// The reductions of the function interface against a host reference: every
// operation for every element type along each dimension and over the whole
// array, the sizes that take one and two passes, views and pending inputs,
// NaN substitution, the result types and the error and empty-input rules.
// The reference accumulates in double; the data are small integers, so every
// floating result is exact and the tolerance only guards the comparison.
#include "api/api_test_util.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace apitest;

namespace {

enum class Op { sum, product, min, max, all, any, count };

const char *opName(Op op) {
    switch (op) {
        case Op::sum:
            return "sum";
        case Op::product:
            return "product";
        case Op::min:
            return "min";
        case Op::max:
            return "max";
        case Op::all:
            return "all_true";
        case Op::any:
            return "any_true";
        case Op::count:
            return "count";
    }
    return "?";
}

const Op kAllOps[] = {Op::sum, Op::product, Op::min, Op::max, Op::all, Op::any, Op::count};

ql_err reduceAlong(Op op, ql_array *out, ql_array in, int dim) {
    switch (op) {
        case Op::sum:
            return ql_sum(out, in, dim);
        case Op::product:
            return ql_product(out, in, dim);
        case Op::min:
            return ql_min(out, in, dim);
        case Op::max:
            return ql_max(out, in, dim);
        case Op::all:
            return ql_all_true(out, in, dim);
        case Op::any:
            return ql_any_true(out, in, dim);
        case Op::count:
            return ql_count(out, in, dim);
    }
    return QL_ERR_UNKNOWN;
}

ql_err reduceWhole(Op op, double *re, double *im, ql_array in) {
    switch (op) {
        case Op::sum:
            return ql_sum_all(re, im, in);
        case Op::product:
            return ql_product_all(re, im, in);
        case Op::min:
            return ql_min_all(re, im, in);
        case Op::max:
            return ql_max_all(re, im, in);
        case Op::all:
            return ql_all_true_all(re, im, in);
        case Op::any:
            return ql_any_true_all(re, im, in);
        case Op::count:
            return ql_count_all(re, im, in);
    }
    return QL_ERR_UNKNOWN;
}

// An element as a complex double (exact for the data used here).
struct V {
    double re = 0, im = 0;
};

template <typename T>
V toV(const T &x) {
    if constexpr (std::is_same_v<T, CFloat> || std::is_same_v<T, CDouble>) {
        return {double(x.re), double(x.im)};
    } else if constexpr (std::is_same_v<T, Bool8>) {
        return {double(static_cast<signed char>(x.v)), 0};
    } else {
        return {double(x), 0};
    }
}

template <typename T>
constexpr bool isComplexHost() {
    return std::is_same_v<T, CFloat> || std::is_same_v<T, CDouble>;
}

// The result type of op for input type T, as the interface documents it.
template <typename T>
ql_dtype resultType(Op op) {
    const ql_dtype in = dtypeOf<T>();
    switch (op) {
        case Op::all:
        case Op::any:
            return b8;
        case Op::count:
            return u32;
        case Op::min:
        case Op::max:
            return in;
        default:
            if (in == b8 || in == u8 || in == u16) return u32;
            if (in == s16) return s32;
            return in;
    }
}

bool nonZero(const V &v) { return v.re != 0 || v.im != 0; }
double magnitude(const V &v) { return std::hypot(v.re, v.im); }

// The reference reduction of vals under op for input type T.
template <typename T>
V reference(Op op, const std::vector<V> &vals) {
    const bool b8in = dtypeOf<T>() == b8;
    const bool complex = isComplexHost<T>();
    auto key = [&](const V &v) { return complex ? magnitude(v) : v.re; };
    auto isNan = [](const V &v) { return std::isnan(v.re) || std::isnan(v.im); };
    switch (op) {
        case Op::count:
        case Op::all:
        case Op::any: {
            size_t n = 0;
            for (const V &v : vals) n += nonZero(v);
            if (op == Op::count) return {double(n), 0};
            if (op == Op::any) return {n > 0 ? 1.0 : 0.0, 0};
            return {n == vals.size() ? 1.0 : 0.0, 0};
        }
        case Op::sum:
        case Op::product: {
            if (b8in) return reference<T>(Op::count, vals);
            V acc = op == Op::sum ? V{0, 0} : V{1, 0};
            for (const V &v : vals) {
                if (op == Op::sum)
                    acc = {acc.re + v.re, acc.im + v.im};
                else
                    acc = {acc.re * v.re - acc.im * v.im, acc.re * v.im + acc.im * v.re};
            }
            return acc;
        }
        case Op::min:
        case Op::max: {
            bool have = false;
            V best;
            for (V v : vals) {
                if (b8in) v = {v.re != 0 ? 1.0 : 0.0, 0};
                if (isNan(v)) continue;
                const bool better = op == Op::min ? key(v) < key(best) : key(v) > key(best);
                if (!have || better) best = v;
                have = true;
            }
            return best;
        }
    }
    return {};
}

// Data for op: small integers (non-negative and of distinct magnitude for
// the complex minimum and maximum; mostly ones for products).
template <typename T>
std::vector<T> dataFor(Op op, size_t n, int seed) {
    std::vector<T> out(n);
    for (size_t i = 0; i < n; i++) {
        const unsigned h = unsigned(i * 2654435761u + unsigned(seed) * 40503u) >> 7;
        int k;
        switch (op) {
            case Op::product:
                k = (i % 499 == 7) ? 2 : 1;
                break;
            case Op::min:
            case Op::max:
                k = int(h % 100);
                break;
            case Op::all:
                k = (h % 61 == 0) ? 0 : int(h % 3) + 1;
                break;
            default:
                k = int(h % 4);
                break;
        }
        if constexpr (isComplexHost<T>()) {
            if (op == Op::product) {  // mostly 1, now and then i
                const bool turn = i % 89 == 3;
                out[i] = T{turn ? 0.0f : 1.0f, turn ? 1.0f : 0.0f};
                continue;
            }
        }
        if constexpr (std::is_same_v<T, CFloat>) {
            out[i] = op == Op::min || op == Op::max ? CFloat{float(k), float(k)}
                                                    : CFloat{float(k), -float(k % 3)};
        } else if constexpr (std::is_same_v<T, CDouble>) {
            out[i] = op == Op::min || op == Op::max ? CDouble{double(k), double(k)}
                                                    : CDouble{double(k), -double(k % 3)};
        } else if constexpr (std::is_same_v<T, Bool8>) {
            out[i] = Bool8{static_cast<unsigned char>(op == Op::all ? k != 0 : k % 2)};
        } else if constexpr (std::is_signed_v<T>) {
            out[i] = static_cast<T>(op == Op::min || op == Op::max ? k - 50 : k);
        } else {
            out[i] = static_cast<T>(k);
        }
    }
    return out;
}

// The elements of an array read back as V, by its own element type.
std::vector<V> readAsV(ql_array arr) {
    ql_dtype type;
    EXPECT_EQ(QL_SUCCESS, ql_get_type(&type, arr));
    std::vector<V> out;
    auto take = [&](auto tag) {
        using H = typename decltype(tag)::type;
        for (const H &x : readBack<H>(arr)) out.push_back(toV(x));
    };
    switch (type) {
        case f32:
            take(TypeTag<float>{});
            break;
        case c32:
            take(TypeTag<CFloat>{});
            break;
        case f64:
            take(TypeTag<double>{});
            break;
        case c64:
            take(TypeTag<CDouble>{});
            break;
        case b8:
            take(TypeTag<Bool8>{});
            break;
        case s32:
            take(TypeTag<int>{});
            break;
        case u32:
            take(TypeTag<unsigned>{});
            break;
        case u8:
            take(TypeTag<unsigned char>{});
            break;
        case s64:
            take(TypeTag<long long>{});
            break;
        case u64:
            take(TypeTag<unsigned long long>{});
            break;
        case s16:
            take(TypeTag<short>{});
            break;
        case u16:
            take(TypeTag<unsigned short>{});
            break;
    }
    return out;
}

void expectNear(const V &want, const V &got, const std::string &what) {
    auto close = [](double a, double b) {
        if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
        if (std::isinf(a) || std::isinf(b)) return a == b;
        return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(a));
    };
    EXPECT_TRUE(close(want.re, got.re) && close(want.im, got.im))
        << what << ": want (" << want.re << "," << want.im << "), got (" << got.re << "," << got.im
        << ")";
}

// The reference of op along dim of values laid out densely in dims.
template <typename T>
std::vector<V> referenceAlong(Op op, const std::vector<V> &vals, std::vector<dim_t> dims, int dim) {
    dims.resize(4, 1);
    std::vector<dim_t> odims = dims;
    odims[dim] = 1;
    const dim_t st[4] = {1, dims[0], dims[0] * dims[1], dims[0] * dims[1] * dims[2]};
    std::vector<V> out;
    for (dim_t l = 0; l < odims[3]; l++)
        for (dim_t k = 0; k < odims[2]; k++)
            for (dim_t j = 0; j < odims[1]; j++)
                for (dim_t i = 0; i < odims[0]; i++) {
                    const dim_t base = i * st[0] + j * st[1] + k * st[2] + l * st[3];
                    std::vector<V> line;
                    for (dim_t p = 0; p < dims[dim]; p++) line.push_back(vals[base + p * st[dim]]);
                    out.push_back(reference<T>(op, line));
                }
    return out;
}

std::string shapeText(const std::vector<dim_t> &dims) {
    std::string s;
    for (dim_t d : dims) s += (s.empty() ? "" : "x") + std::to_string(d);
    return s;
}

// Checks op along dim of an array of T with dims against the reference:
// type, extents and every element.
template <typename T>
void checkAlong(Op op, const std::vector<dim_t> &dims, int dim, int seed = 0) {
    dim_t n = 1;
    for (dim_t d : dims) n *= d;
    const std::vector<T> data = dataFor<T>(op, size_t(n), seed);
    Handle in = hostArray(data, dims);
    std::vector<V> vals;
    for (const T &x : data) vals.push_back(toV(x));
    const std::string what =
        std::string(opName(op)) + " along " + std::to_string(dim) + " of " + shapeText(dims);
    Handle out;
    ASSERT_EQ(QL_SUCCESS, reduceAlong(op, out.out(), in, dim)) << what << ": " << lastError();
    ql_dtype type;
    ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, out));
    EXPECT_EQ(resultType<T>(op), type) << what;
    std::vector<dim_t> odims = dims;
    odims.resize(4, 1);
    odims[dim] = 1;
    EXPECT_EQ(odims, dimsOf(out)) << what;
    const std::vector<V> want = referenceAlong<T>(op, vals, dims, dim);
    const std::vector<V> got = readAsV(out);
    ASSERT_EQ(want.size(), got.size()) << what;
    for (size_t i = 0; i < want.size(); i++) {
        expectNear(want[i], got[i], what + " at " + std::to_string(i));
        if (::testing::Test::HasFailure()) return;
    }
}

template <typename T>
void checkWhole(Op op, ql_array in, const std::vector<V> &vals, const std::string &what) {
    double re = -1, im = -1;
    ASSERT_EQ(QL_SUCCESS, reduceWhole(op, &re, &im, in)) << what << ": " << lastError();
    expectNear(reference<T>(op, vals), V{re, im}, what);
}

template <typename T>
void checkWhole(Op op, size_t n, int seed = 0) {
    const std::vector<T> data = dataFor<T>(op, n, seed);
    Handle in = hostArray(data, {dim_t(n)});
    std::vector<V> vals;
    for (const T &x : data) vals.push_back(toV(x));
    checkWhole<T>(op, in, vals, std::string(opName(op)) + " of " + std::to_string(n));
}

template <typename T>
class ReduceTyped : public ::testing::Test {};
TYPED_TEST_SUITE(ReduceTyped, AllHostTypes);

// Every operation of every type along dimension 0 (a row shorter than a
// block) and over the whole array on the host path; dimensions 1 to 3 and
// the whole-array device pass with one operation per type, taken in turn,
// since each operation, type pair and block shape builds its own program.
TYPED_TEST(ReduceTyped, MatchesReferenceAlongEveryDimensionAndWhole) {
    using T = TypeParam;
    for (Op op : kAllOps) {
        checkAlong<T>(op, {31, 3}, 0);
        checkWhole<T>(op, 100);
        if (::testing::Test::HasFailure()) return;
    }
    const int turn = int(dtypeOf<T>());
    checkAlong<T>(kAllOps[turn % 7], {3, 300}, 1);
    checkAlong<T>(kAllOps[(turn + 1) % 7], {4, 2, 5}, 2);
    checkAlong<T>(kAllOps[(turn + 2) % 7], {2, 3, 1, 6}, 3);
    checkWhole<T>(kAllOps[(turn + 3) % 7], 9000);
}

// A dim beyond the last extent other than 1 reduces an extent of 1: the
// result has the operation's type and transform (counts, flags, the wider
// sum type), not the input itself.
TEST(ReduceAlong, TrailingDimensionReducesExtentOne) {
    for (Op op : {Op::sum, Op::count, Op::all}) {
        checkAlong<unsigned char>(op, {5}, 1);
        checkAlong<float>(op, {4, 3}, 3);
    }
}

// One and two passes at every block boundary of each dimension.
struct GeometryCase {
    std::vector<dim_t> dims;
    int dim;
};

class ReduceGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(ReduceGeometry, SumCountAndMaxMatchReference) {
    const GeometryCase &c = GetParam();
    checkAlong<float>(Op::sum, c.dims, c.dim);
    checkAlong<int>(Op::count, c.dims, c.dim);
    checkAlong<unsigned char>(Op::max, c.dims, c.dim);
}

INSTANTIATE_TEST_SUITE_P(Passes, ReduceGeometry,
                         ::testing::Values(GeometryCase{{1, 3}, 0}, GeometryCase{{31, 2}, 0},
                                           GeometryCase{{32, 9}, 0}, GeometryCase{{33, 2}, 0},
                                           GeometryCase{{8192, 2}, 0}, GeometryCase{{8193, 2}, 0},
                                           GeometryCase{{20000, 1, 2}, 0}, GeometryCase{{3, 1}, 1},
                                           GeometryCase{{40, 255}, 1}, GeometryCase{{3, 256, 2}, 1},
                                           GeometryCase{{33, 257}, 1}, GeometryCase{{2, 3, 257}, 2},
                                           GeometryCase{{5, 2, 3, 256}, 3},
                                           GeometryCase{{3, 2, 1, 1000}, 3},
                                           // Columns past the CUDA grid's y limit of 65535.
                                           GeometryCase{{1, 70000, 2}, 2},
                                           // 65537 groups of 8 rows: an odd count past it.
                                           GeometryCase{{1, 524296}, 0},
                                           // Rows of 32 work-items on a CPU device, one
                                           // and two passes, and rows long enough that
                                           // the groups per row are capped.
                                           GeometryCase{{1025, 8}, 0}, GeometryCase{{70001, 9}, 0},
                                           GeometryCase{{600001, 1}, 0}),
                         [](const ::testing::TestParamInfo<GeometryCase> &info) {
                             return shapeText(info.param.dims) + "_dim" +
                                    std::to_string(info.param.dim);
                         });

// Along dimensions 1 to 3 on a CPU device: rows around the tile width, lines
// split into bands (a short last band, a line just past one band) and the
// positions of the other dimensions; along 2 and 3 the dimensions below
// made one row, around the tile width and past it.
INSTANTIATE_TEST_SUITE_P(
    Tiles, ReduceGeometry,
    ::testing::Values(GeometryCase{{1023, 3}, 1}, GeometryCase{{1025, 70}, 1},
                      GeometryCase{{2049, 129}, 1}, GeometryCase{{1, 65}, 1},
                      GeometryCase{{1, 100003}, 1}, GeometryCase{{3, 5001, 2}, 1},
                      GeometryCase{{4095, 3}, 1}, GeometryCase{{4097, 40}, 1},
                      GeometryCase{{1030, 2, 300}, 2}, GeometryCase{{2, 3, 2, 9001}, 3},
                      GeometryCase{{7, 1, 5, 700}, 3}, GeometryCase{{64, 65, 300}, 2},
                      GeometryCase{{4100, 2, 33, 2}, 2}, GeometryCase{{3, 5, 7, 2000}, 3}),
    [](const ::testing::TestParamInfo<GeometryCase> &info) {
        return shapeText(info.param.dims) + "_dim" + std::to_string(info.param.dim);
    });

// Along dimensions 1 to 3 on a CPU device, lines cut into many bands that
// one launch folds in groups and then across the groups (a last group
// shorter than the others, along 2 through the folded dimensions below):
// every operation, and NaN elements that the _nan forms count as nanval.
TEST(ReduceGeometry, ManyBandsFoldedInGroups) {
    const std::vector<std::vector<dim_t>> shapes = {{5, 3000}, {3, 700, 2}, {64, 3, 1000}};
    for (const std::vector<dim_t> &dims : shapes) {
        const int dim = dims.size() == 3 && dims[2] == 1000 ? 2 : 1;
        for (Op op : kAllOps) checkAlong<float>(op, dims, dim);
        checkAlong<CDouble>(Op::product, dims, dim);
        checkAlong<short>(Op::sum, dims, dim);
        if (::testing::Test::HasFailure()) return;
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> data(2 * 3000, 1.0f);
    for (size_t i = 7; i < data.size(); i += 97) data[i] = nan;
    Handle in = hostArray(data, {2, 3000});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_sum_nan(out.out(), in, 1, 2.5));
    float want[2] = {0, 0};
    for (size_t i = 0; i < data.size(); i++) want[i % 2] += std::isnan(data[i]) ? 2.5f : data[i];
    EXPECT_EQ((std::vector<float>{want[0], want[1]}), readBack<float>(out));
    ASSERT_EQ(QL_SUCCESS, ql_sum(out.out(), in, 1));
    for (float v : readBack<float>(out)) EXPECT_TRUE(std::isnan(v));
}

// Sums along dimension 0 of the types whose halving tree ends in shared
// memory rather than in warp shuffles (16-bit integers and complex values),
// on rows wide enough for every block-wide halving step, in one pass (up to
// 8192) and two; several rows per block.
TEST(ReduceGeometry, SharedMemoryTreeTypesAlongDimensionZero) {
    for (dim_t width : {64, 100, 256, 1000, 8192, 8193, 20000}) {
        const std::vector<dim_t> dims = {width, 5};
        checkAlong<short>(Op::sum, dims, 0);
        checkAlong<unsigned short>(Op::max, dims, 0);
        checkAlong<CFloat>(Op::sum, dims, 0);
        checkAlong<CDouble>(Op::sum, dims, 0);
    }
}

// Rows of 1 to 17 elements along dimension 0, over enough rows of dimensions
// 1 to 3 for several blocks: every operation on float, and types whose
// halving ends in shared memory or that promote or count. Then short rows
// read through a view (an offset and a row stride), along dimension 0 and
// over the whole array, which then cannot be read as one row.
TEST(ReduceShortRows, EveryLengthAroundTheShortRowLimit) {
    for (dim_t d0 = 1; d0 <= 17; d0++) {
        const std::vector<dim_t> dims = {d0, 300, 2, 2};
        for (Op op : kAllOps) checkAlong<float>(op, dims, 0, int(d0));
        checkAlong<short>(Op::sum, dims, 0, int(d0));
        checkAlong<CDouble>(Op::sum, dims, 0, int(d0));
        checkAlong<long long>(Op::min, dims, 0, int(d0));
        checkAlong<unsigned char>(Op::count, dims, 0, int(d0));
        checkAlong<Bool8>(Op::any, {d0, 3}, 0, int(d0));
        if (::testing::Test::HasFailure()) return;
    }

    const std::vector<float> data = dataFor<float>(Op::sum, 20 * 9 * 3, 5);
    Handle parent = hostArray(data, {20, 9, 3});
    for (dim_t d0 : {1, 5, 16}) {
        Handle view = viewOf<float>(parent, {{2, double(1 + d0), 1}, {0, 8, 2}, {0, 2, 1}});
        std::vector<V> vals;
        for (int k = 0; k < 3; k++)
            for (int j = 0; j < 9; j += 2)
                for (dim_t i = 2; i < 2 + d0; i++)
                    vals.push_back(toV(data[size_t(k * 180 + j * 20 + i)]));
        const std::string what = "sum of a view of rows of " + std::to_string(d0);
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_sum(out.out(), view, 0)) << what;
        const std::vector<V> want = referenceAlong<float>(Op::sum, vals, {d0, 5, 3}, 0);
        const std::vector<V> got = readAsV(out);
        ASSERT_EQ(want.size(), got.size()) << what;
        for (size_t i = 0; i < want.size(); i++) expectNear(want[i], got[i], what);
        checkWhole<float>(Op::max, view, vals, "max of a view of rows of " + std::to_string(d0));
    }
}

TEST(ReduceWhole, SizesAroundTheHostLimit) {
    for (size_t n : {1, 4096, 4097, 20000, 1000003}) {
        checkWhole<float>(Op::sum, n);
        checkWhole<unsigned>(Op::count, n);
        checkWhole<CFloat>(Op::max, n);
    }
}

// Views (read through their strides, never through the host path) and
// pending expressions (evaluated first) as inputs.
TEST(ReduceInputs, ViewsAndPendingExpressions) {
    const std::vector<float> data = dataFor<float>(Op::sum, 6 * 10, 3);
    Handle parent = hostArray(data, {6, 10});
    // Columns 1, 3, 5, 7, 9: a view with a column stride of 12 elements.
    Handle view = viewOf<float>(parent, {{0, 5, 1}, {1, 9, 2}});
    std::vector<V> vals;
    for (int j = 1; j < 10; j += 2)
        for (int i = 0; i < 6; i++) vals.push_back(toV(data[size_t(j * 6 + i)]));
    checkWhole<float>(Op::sum, view, vals, "sum of a view");
    for (int dim : {0, 1}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_sum(out.out(), view, dim));
        const std::vector<V> want = referenceAlong<float>(Op::sum, vals, {6, 5}, dim);
        const std::vector<V> got = readAsV(out);
        ASSERT_EQ(want.size(), got.size());
        for (size_t i = 0; i < want.size(); i++)
            expectNear(want[i], got[i], "view along " + std::to_string(dim));
    }

    // A view with an offset, a row stride of its own and rows wider than a
    // tile, reduced along both of its dimensions.
    const std::vector<int> wide = dataFor<int>(Op::sum, 1100 * 300, 5);
    Handle wideParent = hostArray(wide, {1100, 300});
    Handle wideView = viewOf<int>(wideParent, {{3, 1052, 1}, {5, 290, 3}});
    std::vector<V> wideVals;
    for (int j = 5; j <= 290; j += 3)
        for (int i = 3; i <= 1052; i++) wideVals.push_back(toV(wide[size_t(j * 1100 + i)]));
    for (int dim : {0, 1}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_sum(out.out(), wideView, dim));
        const std::vector<V> want = referenceAlong<int>(Op::sum, wideVals, {1050, 96}, dim);
        const std::vector<V> got = readAsV(out);
        ASSERT_EQ(want.size(), got.size());
        for (size_t i = 0; i < want.size(); i++)
            expectNear(want[i], got[i], "wide view along " + std::to_string(dim));
    }

    // Views of three dimensions along 2: whole rows and columns from an
    // offset on (laid out as one long row) and rows cut short (not).
    const std::vector<int> cube = dataFor<int>(Op::sum, 10 * 8 * 50, 7);
    Handle cubeParent = hostArray(cube, {10, 8, 50});
    struct CubeView {
        std::vector<ql_seq> seqs;
        dim_t d0, d1, d2;
    };
    for (const CubeView &v : {CubeView{{{0, 9, 1}, {0, 7, 1}, {5, 49, 1}}, 10, 8, 45},
                              CubeView{{{1, 8, 1}, {0, 7, 1}, {0, 49, 1}}, 8, 8, 50}}) {
        Handle cubeView = viewOf<int>(cubeParent, v.seqs);
        const dim_t f0 = dim_t(v.seqs[0].begin), f2 = dim_t(v.seqs[2].begin);
        std::vector<V> cubeVals;
        for (dim_t k = 0; k < v.d2; k++)
            for (dim_t j = 0; j < v.d1; j++)
                for (dim_t i = 0; i < v.d0; i++)
                    cubeVals.push_back(toV(cube[size_t((k + f2) * 80 + j * 10 + i + f0)]));
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_sum(out.out(), cubeView, 2));
        const std::vector<V> want = referenceAlong<int>(Op::sum, cubeVals, {v.d0, v.d1, v.d2}, 2);
        const std::vector<V> got = readAsV(out);
        ASSERT_EQ(want.size(), got.size());
        for (size_t i = 0; i < want.size(); i++) expectNear(want[i], got[i], "cube view along 2");
    }

    Handle pending = pendingConstant<int>({300, 40}, 3);
    ASSERT_FALSE(isEvaluated<int>(pending));
    double re = 0;
    ASSERT_EQ(QL_SUCCESS, ql_sum_all(&re, nullptr, pending));
    EXPECT_EQ(3.0 * 300 * 40, re);
    Handle col;
    ASSERT_EQ(QL_SUCCESS, ql_sum(col.out(), pending, 1));
    EXPECT_EQ(std::vector<int>(300, 120), readBack<int>(col));
}

// NaN elements: kept by the plain forms, counted as nanval by the _nan
// forms, left out by minimum and maximum.
TEST(ReduceNaN, SubstitutionAlongAndWhole) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Handle in = hostArray(std::vector<float>{1, nan, 2}, {3});
    struct Case {
        const char *name;
        std::function<ql_err(ql_array *)> along;
        std::function<ql_err(double *)> whole;
        double want;
    } cases[] = {
        {"sum", [&](ql_array *o) { return ql_sum(o, in, 0); },
         [&](double *r) { return ql_sum_all(r, nullptr, in); }, nan},
        {"sum_nan 0", [&](ql_array *o) { return ql_sum_nan(o, in, 0, 0); },
         [&](double *r) { return ql_sum_nan_all(r, nullptr, in, 0); }, 3},
        {"sum_nan 10", [&](ql_array *o) { return ql_sum_nan(o, in, 0, 10); },
         [&](double *r) { return ql_sum_nan_all(r, nullptr, in, 10); }, 13},
        {"product_nan 1", [&](ql_array *o) { return ql_product_nan(o, in, 0, 1); },
         [&](double *r) { return ql_product_nan_all(r, nullptr, in, 1); }, 2},
        {"product", [&](ql_array *o) { return ql_product(o, in, 0); },
         [&](double *r) { return ql_product_all(r, nullptr, in); }, nan},
        {"min", [&](ql_array *o) { return ql_min(o, in, 0); },
         [&](double *r) { return ql_min_all(r, nullptr, in); }, 1},
        {"max", [&](ql_array *o) { return ql_max(o, in, 0); },
         [&](double *r) { return ql_max_all(r, nullptr, in); }, 2},
        {"count", [&](ql_array *o) { return ql_count(o, in, 0); },
         [&](double *r) { return ql_count_all(r, nullptr, in); }, 3},
        {"all_true", [&](ql_array *o) { return ql_all_true(o, in, 0); },
         [&](double *r) { return ql_all_true_all(r, nullptr, in); }, 1},
    };
    for (const Case &c : cases) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, c.along(out.out())) << c.name;
        expectNear({c.want, 0}, readAsV(out).at(0), std::string(c.name) + " along");
        double re = -1;
        ASSERT_EQ(QL_SUCCESS, c.whole(&re)) << c.name;
        expectNear({c.want, 0}, {re, 0}, std::string(c.name) + " whole");
    }
}

// Only input elements that are NaN take the substitute: a sum of +inf and
// -inf, or a product of inf and 0, formed inside the reduction stays NaN
// wherever the blocks, bands and passes cut the line (the first two
// elements share a block; the first and the last do not; 4352 of 8293
// elements fill the first of two blocks), along every dimension, over the
// whole array and for a pending input.
TEST(ReduceNaN, OnlyInputElementsAreSubstituted) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *name;
        bool product;
        size_t n;
        std::vector<std::pair<size_t, float>> set;  // the other elements are 1
        float want;                                 // NaN: a NaN result
    } cases[] = {
        {"+inf -inf side by side", false, 20000, {{0, inf}, {1, -inf}}, nan},
        {"+inf first, -inf last", false, 20000, {{0, inf}, {19999, -inf}}, nan},
        {"infinities across two blocks", false, 8293, {{5, inf}, {4352, -inf}}, nan},
        {"inf times 0 side by side", true, 20000, {{0, inf}, {1, 0.0f}}, nan},
        {"inf first, 0 last", true, 20000, {{0, inf}, {19999, 0.0f}}, nan},
        {"NaN elements counted as 5", false, 20000, {{0, nan}, {19999, nan}}, 20008},
        {"NaN elements multiplied as 5", true, 20000, {{0, nan}, {19999, nan}}, 25},
    };
    for (const Case &c : cases) {
        std::vector<float> data(c.n, 1.0f);
        for (const auto &e : c.set) data[e.first] = e.second;
        for (int dim = 0; dim < 4; dim++) {
            std::vector<dim_t> dims(4, 1);
            dims[size_t(dim)] = dim_t(c.n);
            Handle in = hostArray(data, dims);
            Handle pending;
            Handle one = pendingConstant<float>(dims, 1.0f);
            ASSERT_EQ(QL_SUCCESS, ql_mul(pending.out(), in, one, false));
            for (const Handle *a : {&in, &pending}) {
                const std::string what = std::string(c.name) + " along " + std::to_string(dim) +
                                         (a == &pending ? ", pending" : "");
                Handle out;
                ASSERT_EQ(QL_SUCCESS, c.product ? ql_product_nan(out.out(), *a, dim, 5)
                                                : ql_sum_nan(out.out(), *a, dim, 5))
                    << what;
                const float got = readBack<float>(out).at(0);
                double whole = 0;
                ASSERT_EQ(QL_SUCCESS, c.product ? ql_product_nan_all(&whole, nullptr, *a, 5)
                                                : ql_sum_nan_all(&whole, nullptr, *a, 5))
                    << what;
                if (std::isnan(c.want)) {
                    EXPECT_TRUE(std::isnan(got)) << what << ": " << got;
                    EXPECT_TRUE(std::isnan(whole)) << what << " whole: " << whole;
                } else {
                    EXPECT_EQ(c.want, got) << what;
                    EXPECT_EQ(double(c.want), whole) << what << " whole";
                }
            }
        }
    }
}

// A complex element with a NaN in either part is NaN as a whole: the _nan
// forms count it as (nanval, 0), along a dimension and over the whole array,
// and minimum and maximum leave it out, on both libraries alike.
TEST(ReduceNaN, ComplexElementsWithOneNaNPart) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Handle in = hostArray(std::vector<CFloat>{{1, 1}, {nan, 0}}, {2});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_sum_nan(out.out(), in, 0, 5));
    EXPECT_EQ((CFloat{6, 1}), readBack<CFloat>(out)[0]);
    double re = 0, im = 0;
    ASSERT_EQ(QL_SUCCESS, ql_sum_nan_all(&re, &im, in, 5));
    EXPECT_EQ(6.0, re);
    EXPECT_EQ(1.0, im);
    ASSERT_EQ(QL_SUCCESS, ql_sum_all(&re, &im, in));
    EXPECT_TRUE(std::isnan(re));

    struct Case {
        const char *name;
        std::vector<CFloat> data;
        std::function<ql_err(ql_array *, ql_array)> along;
        std::function<ql_err(double *, double *, ql_array)> whole;
        CFloat want;
    } cases[] = {
        {"sum_nan 7 of (NaN, 1)",
         {{nan, 1}},
         [](ql_array *o, ql_array a) { return ql_sum_nan(o, a, 0, 7); },
         [](double *r, double *i, ql_array a) { return ql_sum_nan_all(r, i, a, 7); },
         {7, 0}},
        {"sum_nan 5",
         {{1, 1}, {2, nan}},
         [](ql_array *o, ql_array a) { return ql_sum_nan(o, a, 0, 5); },
         [](double *r, double *i, ql_array a) { return ql_sum_nan_all(r, i, a, 5); },
         {6, 1}},
        {"product_nan 5",
         {{1, 1}, {2, nan}},
         [](ql_array *o, ql_array a) { return ql_product_nan(o, a, 0, 5); },
         [](double *r, double *i, ql_array a) { return ql_product_nan_all(r, i, a, 5); },
         {5, 5}},
        {"min",
         {{3, nan}, {5, 0}},
         [](ql_array *o, ql_array a) { return ql_min(o, a, 0); },
         [](double *r, double *i, ql_array a) { return ql_min_all(r, i, a); },
         {5, 0}},
        {"max",
         {{nan, 7}, {5, 0}, {1, 0}},
         [](ql_array *o, ql_array a) { return ql_max(o, a, 0); },
         [](double *r, double *i, ql_array a) { return ql_max_all(r, i, a); },
         {5, 0}},
    };
    for (const Case &c : cases) {
        // The elements as one column, and repeated into a row of 5000 (the
        // device pass of the whole-array form, two blocks along dim 0) for
        // minimum and maximum, whose result the repetition keeps.
        const bool extreme = std::string(c.name) == "min" || std::string(c.name) == "max";
        for (size_t n : {c.data.size(), size_t(5000)}) {
            if (n != c.data.size() && !extreme) continue;
            std::vector<CFloat> data(n);
            for (size_t i = 0; i < n; i++) data[i] = c.data[i % c.data.size()];
            Handle arr = hostArray(data, {dim_t(n)});
            const std::string what = std::string(c.name) + " of " + std::to_string(n);
            ASSERT_EQ(QL_SUCCESS, c.along(out.out(), arr)) << what;
            EXPECT_EQ(c.want, readBack<CFloat>(out)[0]) << what << " along";
            ASSERT_EQ(QL_SUCCESS, c.whole(&re, &im, arr)) << what;
            EXPECT_EQ((CFloat{float(re), float(im)}), c.want) << what << " whole";
        }
    }

    // The same along dimension 1, through the other-dimension programs.
    Handle cmin = hostArray(std::vector<CDouble>{{3, std::nan("")}, {5, 0}}, {1, 2});
    ASSERT_EQ(QL_SUCCESS, ql_min(out.out(), cmin, 1));
    EXPECT_EQ((CDouble{5, 0}), readBack<CDouble>(out)[0]);
    Handle csum = hostArray(std::vector<CDouble>{{1, 1}, {std::nan(""), 2}}, {1, 2});
    ASSERT_EQ(QL_SUCCESS, ql_sum_nan(out.out(), csum, 1, 5));
    EXPECT_EQ((CDouble{6, 1}), readBack<CDouble>(out)[0]);
}

// Elements for the NaN-line cases: real values as they are, complex ones
// as (v, 1), and the NaN elements of complex lines NaN in one part only.
template <typename T>
T elementOf(double v) {
    if constexpr (isComplexHost<T>()) {
        using P = decltype(T{}.re);
        return T{P(v), P(1)};
    } else {
        return T(v);
    }
}

template <typename T>
T nanElement(size_t i) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if constexpr (isComplexHost<T>()) {
        using P = decltype(T{}.re);
        return i % 2 ? T{P(2), P(nan)} : T{P(nan), P(0)};
    } else {
        return T(nan);
    }
}

template <typename T>
std::pair<double, double> partsOf(const T &v) {
    if constexpr (isComplexHost<T>())
        return {double(v.re), double(v.im)};
    else
        return {double(v), 0};
}

// The minimum and maximum of a line of NaN only are NaN (complex: NaN +
// 0i), along either dimension, over the whole array, on the host path and
// through the device passes (5000 elements), and from a pending input; a
// line beside it keeps its own, NaN elements left out. The index forms
// agree.
template <typename T>
void expectNaNLines() {
    for (const size_t n : {size_t(3), size_t(5000)}) {
        // Line 0 all NaN; line 1 holds n, n - 1, ..., 1 with a NaN at 1.
        std::vector<T> cols(2 * n), rows(2 * n);
        for (size_t i = 0; i < n; i++) {
            const T v = i == 1 ? nanElement<T>(i) : elementOf<T>(double(n - i));
            cols[i] = rows[2 * i] = nanElement<T>(i);
            cols[n + i] = rows[2 * i + 1] = v;
        }
        const dim_t len = dim_t(n);
        struct Layout {
            const char *name;
            Handle in;
            int dim;
        } layouts[] = {{"lines along 0", hostArray(cols, {len, 2}), 0},
                       {"lines along 1", hostArray(rows, {2, len}), 1}};
        for (const Layout &l : layouts) {
            for (const bool min : {true, false}) {
                const std::string what = std::string(min ? "min" : "max") + " of " +
                                         typeid(T).name() + ", " + l.name + " x " +
                                         std::to_string(n);
                Handle out;
                ASSERT_EQ(QL_SUCCESS,
                          min ? ql_min(out.out(), l.in, l.dim) : ql_max(out.out(), l.in, l.dim));
                const std::vector<T> got = readBack<T>(out);
                ASSERT_EQ(2u, got.size()) << what;
                EXPECT_TRUE(std::isnan(partsOf(got[0]).first)) << what << ": " << got[0];
                EXPECT_EQ(0.0, partsOf(got[0]).second) << what;
                EXPECT_EQ(partsOf(elementOf<T>(min ? 1.0 : double(n))), partsOf(got[1])) << what;

                Handle vals, idx;
                ASSERT_EQ(QL_SUCCESS, min ? ql_imin(vals.out(), idx.out(), l.in, l.dim)
                                          : ql_imax(vals.out(), idx.out(), l.in, l.dim));
                EXPECT_TRUE(std::isnan(partsOf(readBack<T>(vals)[0]).first)) << what << " index";
                EXPECT_EQ(0u, readBack<unsigned>(idx)[0]) << what << " index";
            }
        }
        Handle allNaN = hostArray(std::vector<T>(cols.begin(), cols.begin() + dim_t(n)), {len});
        for (const bool min : {true, false}) {
            double re = 0, im = -1;
            ASSERT_EQ(QL_SUCCESS,
                      min ? ql_min_all(&re, &im, allNaN) : ql_max_all(&re, &im, allNaN));
            EXPECT_TRUE(std::isnan(re)) << typeid(T).name() << " whole x " << n << ": " << re;
            EXPECT_EQ(0.0, im) << typeid(T).name() << " whole x " << n;
        }
        if constexpr (!isComplexHost<T>()) {
            // A pending sum as input: the CUDA library reads it inside the
            // reduction.
            Handle twice;
            ASSERT_EQ(QL_SUCCESS, ql_add(twice.out(), layouts[0].in, layouts[0].in, false));
            Handle out;
            ASSERT_EQ(QL_SUCCESS, ql_min(out.out(), twice, 0));
            const std::vector<T> got = readBack<T>(out);
            EXPECT_TRUE(std::isnan(double(got[0]))) << "pending x " << n << ": " << got[0];
            EXPECT_EQ(T(2), got[1]) << "pending x " << n;
            ASSERT_EQ(QL_SUCCESS, ql_max(out.out(), twice, 0));
            EXPECT_TRUE(std::isnan(double(readBack<T>(out)[0]))) << "pending max x " << n;
        }
    }
}

TEST(ReduceNaN, LinesOfNaNOnlyGiveNaN) {
    expectNaNLines<float>();
    expectNaNLines<double>();
    expectNaNLines<CFloat>();
    expectNaNLines<CDouble>();
}

// A minimum or maximum gives one of its inputs: a complex element of the
// start value's magnitude (infinite for the minimum, 0 for the maximum)
// beats the start value itself, on every path.
TEST(ReduceExtremes, ComplexResultIsAnInput) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        bool min;
        CFloat value;
    } cases[] = {{true, {inf, 0.5f}},
                 {true, {-inf, -0.0f}},
                 {true, {2, -inf}},
                 {false, {-0.0f, -0.0f}},
                 {false, {0.0f, -0.0f}}};
    auto sameBits = [](const CFloat &a, const CFloat &b) {
        return a == b && std::signbit(a.re) == std::signbit(b.re) &&
               std::signbit(a.im) == std::signbit(b.im);
    };
    for (const Case &c : cases) {
        for (std::vector<dim_t> dims : {std::vector<dim_t>{1}, std::vector<dim_t>{40, 3},
                                        std::vector<dim_t>{5000}, std::vector<dim_t>{3, 300}}) {
            dim_t n = 1;
            for (dim_t d : dims) n *= d;
            Handle in = hostArray(std::vector<CFloat>(size_t(n), c.value), dims);
            std::ostringstream what;
            what << (c.min ? "min of " : "max of ") << c.value << " x " << shapeText(dims);
            for (int dim = 0; dim < int(dims.size()); dim++) {
                Handle out;
                ASSERT_EQ(QL_SUCCESS,
                          c.min ? ql_min(out.out(), in, dim) : ql_max(out.out(), in, dim));
                for (const CFloat &got : readBack<CFloat>(out))
                    ASSERT_TRUE(sameBits(c.value, got))
                        << what.str() << " along " << dim << ": " << got;
            }
            double re = 0, im = 0;
            ASSERT_EQ(QL_SUCCESS, c.min ? ql_min_all(&re, &im, in) : ql_max_all(&re, &im, in));
            EXPECT_TRUE(sameBits(c.value, CFloat{float(re), float(im)}))
                << what.str() << " whole: (" << re << "," << im << ")";
        }
    }
    // Among other elements the start value's magnitude still wins its place.
    Handle mixed =
        hostArray(std::vector<CDouble>{{std::numeric_limits<double>::infinity(), 1}, {2, 0}}, {2});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_max(out.out(), mixed, 0));
    EXPECT_EQ((CDouble{std::numeric_limits<double>::infinity(), 1}), readBack<CDouble>(out)[0]);
    ASSERT_EQ(QL_SUCCESS, ql_min(out.out(), mixed, 0));
    EXPECT_EQ((CDouble{2, 0}), readBack<CDouble>(out)[0]);
}

// b8 elements are truth values under minimum and maximum as under all-true,
// any-true and count: a byte of 128 to 255 is true, and the result is 0 or 1.
TEST(ReduceValues, B8BytesAreTruthValues) {
    struct Case {
        std::vector<unsigned char> bytes;
        unsigned char min, max;
    } cases[] = {{{0, 255}, 0, 1}, {{255, 128, 1}, 1, 1}, {{200}, 1, 1}, {{0, 0, 128}, 0, 1}};
    for (const Case &c : cases) {
        // The bytes as they are, and repeated into 5000 (two blocks along
        // dim 0, the device pass of the whole-array forms).
        for (size_t n : {c.bytes.size(), size_t(5000)}) {
            std::vector<Bool8> data(n);
            for (size_t i = 0; i < n; i++) data[i] = Bool8{c.bytes[i % c.bytes.size()]};
            Handle in = hostArray(data, {dim_t(n)});
            const std::string what = ::testing::PrintToString(c.bytes) + " x " + std::to_string(n);
            Handle out;
            ASSERT_EQ(QL_SUCCESS, ql_min(out.out(), in, 0));
            EXPECT_EQ(std::vector<Bool8>{Bool8{c.min}}, readBack<Bool8>(out)) << what;
            ASSERT_EQ(QL_SUCCESS, ql_max(out.out(), in, 0));
            EXPECT_EQ(std::vector<Bool8>{Bool8{c.max}}, readBack<Bool8>(out)) << what;
            double lo = -1, hi = -1, all = -1, any = -1;
            ASSERT_EQ(QL_SUCCESS, ql_min_all(&lo, nullptr, in));
            ASSERT_EQ(QL_SUCCESS, ql_max_all(&hi, nullptr, in));
            ASSERT_EQ(QL_SUCCESS, ql_all_true_all(&all, nullptr, in));
            ASSERT_EQ(QL_SUCCESS, ql_any_true_all(&any, nullptr, in));
            EXPECT_EQ(double(c.min), lo) << what;
            EXPECT_EQ(double(c.max), hi) << what;
            EXPECT_EQ(all, lo) << what << ": minimum and all-true agree";
            EXPECT_EQ(any, hi) << what << ": maximum and any-true agree";
        }
    }
    // Along dimension 1 (the other-dimension kernels).
    Handle rows = hostArray(std::vector<Bool8>{{0}, {255}, {255}, {128}}, {2, 2});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_min(out.out(), rows, 1));
    EXPECT_EQ((std::vector<Bool8>{{0}, {1}}), readBack<Bool8>(out));
    ASSERT_EQ(QL_SUCCESS, ql_max(out.out(), rows, 1));
    EXPECT_EQ((std::vector<Bool8>{{1}, {1}}), readBack<Bool8>(out));
}

// Minimum and maximum start from the infinities: the extremes of the type
// are results like any other value, and an array of infinities gives them.
TEST(ReduceExtremes, FloatingStartValues) {
    const float inf = std::numeric_limits<float>::infinity();
    const float fmax = std::numeric_limits<float>::max();
    struct Case {
        std::vector<float> data;
        double min, max;
    } cases[] = {
        {{inf, inf}, inf, inf},
        {{-inf, -inf}, -inf, -inf},
        {{fmax, fmax}, fmax, fmax},
        {{-fmax}, -fmax, -fmax},
    };
    for (const Case &c : cases) {
        for (size_t n : {c.data.size(), size_t(5000)}) {  // host path and device pass
            std::vector<float> data(n, c.data[0]);
            Handle in = hostArray(data, {dim_t(n)});
            double lo = 0, hi = 0;
            ASSERT_EQ(QL_SUCCESS, ql_min_all(&lo, nullptr, in));
            ASSERT_EQ(QL_SUCCESS, ql_max_all(&hi, nullptr, in));
            EXPECT_EQ(c.min, lo) << c.data[0] << " x " << n;
            EXPECT_EQ(c.max, hi) << c.data[0] << " x " << n;
            Handle out;
            ASSERT_EQ(QL_SUCCESS, ql_min(out.out(), in, 0));
            EXPECT_EQ(float(c.min), readBack<float>(out)[0]) << c.data[0] << " x " << n;
            ASSERT_EQ(QL_SUCCESS, ql_max(out.out(), in, 0));
            EXPECT_EQ(float(c.max), readBack<float>(out)[0]) << c.data[0] << " x " << n;
        }
    }
    Handle dmax = hostArray(std::vector<double>(3, std::numeric_limits<double>::max()), {3});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_min(out.out(), dmax, 0));
    EXPECT_EQ(std::numeric_limits<double>::max(), readBack<double>(out)[0]);
}

// Integer results wrap in their type and widen to double exactly where
// they can; b8 sums and products count.
TEST(ReduceValues, ResultTypesAndConversions) {
    double re = 0, im = -1;
    Handle s32in = hostArray(std::vector<int>{2147483647, 1}, {2});
    ASSERT_EQ(QL_SUCCESS, ql_sum_all(&re, &im, s32in));
    EXPECT_EQ(-2147483648.0, re);
    EXPECT_EQ(0.0, im);

    Handle u8in = hostArray(std::vector<unsigned char>{200, 100}, {2});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_sum(out.out(), u8in, 0));
    EXPECT_EQ(std::vector<unsigned>{300}, readBack<unsigned>(out));

    Handle u64in = hostArray(std::vector<unsigned long long>{~0ull, 5}, {2});
    ASSERT_EQ(QL_SUCCESS, ql_max_all(&re, nullptr, u64in));
    EXPECT_EQ(18446744073709551615.0, re);

    Handle b8in = hostArray(std::vector<Bool8>{{1}, {0}, {1}}, {3});
    for (auto f : {ql_sum_all, ql_product_all, ql_count_all}) {
        ASSERT_EQ(QL_SUCCESS, f(&re, &im, b8in));
        EXPECT_EQ(2.0, re);
    }
    ASSERT_EQ(QL_SUCCESS, ql_product(out.out(), b8in, 0));
    EXPECT_EQ(std::vector<unsigned>{2}, readBack<unsigned>(out));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    Handle f32in = hostArray(std::vector<float>{0, nan, -0.0f, 2.5f}, {4});
    ASSERT_EQ(QL_SUCCESS, ql_count_all(&re, nullptr, f32in));
    EXPECT_EQ(2.0, re);
    Handle zeros = hostArray(std::vector<float>(4, 0.0f), {4});
    ASSERT_EQ(QL_SUCCESS, ql_any_true_all(&re, nullptr, zeros));
    EXPECT_EQ(0.0, re);
    ASSERT_EQ(QL_SUCCESS, ql_all_true_all(&re, nullptr, zeros));
    EXPECT_EQ(0.0, re);

    // Equal magnitudes: the later value wins the host finish.
    Handle ties = hostArray(std::vector<CFloat>{{3, 4}, {5, 0}}, {2});
    ASSERT_EQ(QL_SUCCESS, ql_max_all(&re, &im, ties));
    EXPECT_EQ(5.0, re);
    EXPECT_EQ(0.0, im);
    // Magnitudes whose squares overflow still order.
    Handle large = hostArray(std::vector<CFloat>{{2e20f, 0}, {1e20f, 0}, {0, 3e20f}}, {3});
    ASSERT_EQ(QL_SUCCESS, ql_max(out.out(), large, 0));
    EXPECT_EQ((CFloat{0, 3e20f}), readBack<CFloat>(out)[0]);
    ASSERT_EQ(QL_SUCCESS, ql_min(out.out(), large, 0));
    EXPECT_EQ((CFloat{1e20f, 0}), readBack<CFloat>(out)[0]);
}

// Signed integer sums and products that leave their type wrap as unsigned
// arithmetic of the type's width does: on the host (short arrays), in the
// device passes (long ones), and along either dimension.
template <typename T>
void checkWrapping(size_t n) {
    using U = typename std::make_unsigned<T>::type;
    constexpr T top = std::numeric_limits<T>::max();
    // Odd values, so that products do not run into zero.
    std::vector<T> values(n);
    U sum = 0, product = 1;
    for (size_t i = 0; i < n; i++) {
        const T v = static_cast<T>(top - 2 * static_cast<T>(i % 5));
        values[i] = i % 3 == 1 ? static_cast<T>(-v) : v;
        sum = static_cast<U>(sum + static_cast<U>(values[i]));
        product = static_cast<U>(product * static_cast<U>(values[i]));
    }
    for (bool isProduct : {false, true}) {
        SCOPED_TRACE(std::string(isProduct ? "product" : "sum") + " of " + std::to_string(n));
        const T want = static_cast<T>(isProduct ? product : sum);
        const auto whole = isProduct ? ql_product_all : ql_sum_all;
        const auto along = isProduct ? ql_product : ql_sum;
        for (int dim : {0, 1}) {
            Handle arr = hostArray<T>(
                values, dim == 0 ? std::vector<dim_t>{dim_t(n)} : std::vector<dim_t>{1, dim_t(n)});
            double re = 0, im = 0;
            ASSERT_EQ(QL_SUCCESS, whole(&re, &im, arr));
            EXPECT_EQ(static_cast<double>(want), re);
            Handle out;
            ASSERT_EQ(QL_SUCCESS, along(out.out(), arr, dim));
            EXPECT_EQ(std::vector<T>{want}, readBack<T>(out)) << "along " << dim;
        }
    }
}

TEST(ReduceValues, SignedSumsAndProductsWrap) {
    for (size_t n : {3, 5000, 70001}) {
        checkWrapping<int>(n);
        checkWrapping<long long>(n);
    }
}

// Whole-array floating sums of up to 4096 elements, combined on the host,
// lose no more than the device pass does: ones added to 2^24 (f32) or 2^53
// (f64) are kept to within one unit of the last place, not dropped.
TEST(ReduceWhole, HostSumsAreAccurate) {
    for (size_t n : {size_t(3), size_t(100), size_t(4096)}) {
        std::vector<float> f(n, 1.0f);
        f[0] = 16777216.0f;
        Handle fin = hostArray(f, {dim_t(n)});
        const double fexact = 16777216.0 + double(n - 1);
        std::vector<double> d(n, 1.0);
        d[0] = 9007199254740992.0;
        Handle din = hostArray(d, {dim_t(n)});
        const long double dexact = 9007199254740992.0L + (long double)(n - 1);
        const std::string what = std::to_string(n) + " elements";
        double re = 0, im = -1;
        ASSERT_EQ(QL_SUCCESS, ql_sum_all(&re, &im, fin));
        EXPECT_LE(std::fabs(re - fexact), 2.0) << what << " f32 sum " << re;
        ASSERT_EQ(QL_SUCCESS, ql_sum_nan_all(&re, &im, fin, 0));
        EXPECT_LE(std::fabs(re - fexact), 2.0) << what << " f32 sum_nan " << re;
        ASSERT_EQ(QL_SUCCESS, ql_mean_all(&re, &im, fin));
        EXPECT_LE(std::fabs(re - fexact / double(n)), 4.0 / double(n))
            << what << " f32 mean " << re;
        ASSERT_EQ(QL_SUCCESS, ql_sum_all(&re, &im, din));
        EXPECT_LE(std::fabs((long double)re - dexact), 2.0L) << what << " f64 sum " << re;
        ASSERT_EQ(QL_SUCCESS, ql_mean_all(&re, &im, din));
        EXPECT_LE(std::fabs((long double)re - dexact / (long double)n), 4.0L / (long double)n)
            << what << " f64 mean " << re;

        std::vector<CFloat> c(n, CFloat{1, -1});
        c[0] = CFloat{16777216.0f, -16777216.0f};
        Handle cin = hostArray(c, {dim_t(n)});
        ASSERT_EQ(QL_SUCCESS, ql_sum_all(&re, &im, cin));
        EXPECT_LE(std::fabs(re - fexact), 2.0) << what << " c32 sum " << re;
        EXPECT_LE(std::fabs(im + fexact), 2.0) << what << " c32 sum " << im;
    }
}

// Empty inputs: the identity of each operation, an empty result where no
// line is left, and a refused minimum or maximum of nothing.
TEST(ReduceEmpty, IdentitiesAndRefusals) {
    Handle empty;
    const dim_t zero = 0;
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), 1, &zero, f32));
    const struct {
        Op op;
        double want;
    } cases[] = {{Op::sum, 0}, {Op::product, 1}, {Op::count, 0}, {Op::any, 0}, {Op::all, 1}};
    for (const auto &c : cases) {
        double re = -1, im = -1;
        ASSERT_EQ(QL_SUCCESS, reduceWhole(c.op, &re, &im, empty)) << opName(c.op);
        EXPECT_EQ(c.want, re) << opName(c.op);
        EXPECT_EQ(0.0, im) << opName(c.op);
    }
    for (Op op : {Op::min, Op::max}) {
        double re = -1;
        EXPECT_EQ(QL_ERR_INVALID_SIZE, reduceWhole(op, &re, nullptr, empty)) << opName(op);
        lastError();
    }

    Handle cols;
    const dim_t dims[2] = {0, 3};
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(cols.out(), 2, dims, s16));
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_sum(out.out(), cols, 0));
    EXPECT_EQ((std::vector<dim_t>{1, 3, 1, 1}), dimsOf(out));
    EXPECT_EQ(std::vector<int>(3, 0), readBack<int>(out));
    ASSERT_EQ(QL_SUCCESS, ql_all_true(out.out(), cols, 0));
    EXPECT_EQ(std::vector<Bool8>(3, Bool8{1}), readBack<Bool8>(out));
    ASSERT_EQ(QL_SUCCESS, ql_sum(out.out(), cols, 1));
    EXPECT_EQ((std::vector<dim_t>{0, 1, 1, 1}), dimsOf(out));
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_min(out.out(), cols, 0));
    lastError();
    Handle other;
    ASSERT_EQ(QL_SUCCESS, ql_max(other.out(), cols, 1));
    EXPECT_EQ(0, elementsOf(other));
}

TEST(ReduceErrors, ArgumentsAndSizes) {
    Handle in = hostArray(std::vector<float>{1, 2}, {2});
    Handle out;
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_sum(out.out(), in, -1));
    EXPECT_NE(std::string::npos, lastError().find("dim >= 0"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_count(out.out(), in, 4));
    EXPECT_NE(std::string::npos, lastError().find("dim < 4"));
    // The dim is checked before the handle.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_max(out.out(), nullptr, 4));
    lastError();
    EXPECT_EQ(nullptr, out.get());

    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_sum_all(nullptr, nullptr, in));
    EXPECT_NE(std::string::npos, lastError().find("real_val != NULL"));
    Handle cin = hostArray(std::vector<CFloat>{{1, 2}}, {1});
    double re = -1;
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_min_all(&re, nullptr, cin));
    EXPECT_NE(std::string::npos, lastError().find("imag_val != NULL"));
    EXPECT_EQ(0.0, re);
    EXPECT_EQ(QL_ERR_INVALID_ARRAY, ql_sum_all(&re, nullptr, nullptr));
    lastError();

    // 2^31 elements, pending so that nothing is allocated.
    Handle huge = pendingConstant<float>({dim_t(1) << 16, dim_t(1) << 15}, 1.0f);
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_sum(out.out(), huge, 0));
    lastError();
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_count_all(&re, nullptr, huge));
    lastError();
}

}  // namespace
