// Indexing through ql::array's proxy: ql::index, reading regions with
// sequences, spans, positions and index arrays, writing through proxies
// (value semantics of copies, linear proxies, gfor batches), compound
// assignment into regions, selectors and proxy queries, ql::copy and
// ql::lookup.
#include "api/cpp_test_util.hpp"

using cpptest::extents;
using cpptest::floats;
using cpptest::thrown;
using cpptest::values;

namespace {

std::vector<float> iota(int n) {
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i) v[i] = float(i);
    return v;
}

TEST(CppIndex, IndexRecords) {
    EXPECT_TRUE(ql::index().isspan());
    EXPECT_TRUE(ql::index(ql::span).isspan());
    EXPECT_TRUE(ql::index(ql_seq{1, 1, 0}).isspan());
    const ql::index three(3), last(-1);
    EXPECT_FALSE(three.isspan());
    EXPECT_EQ(3, three.get().target.sequence.begin);
    EXPECT_EQ(3, three.get().target.sequence.end);
    EXPECT_EQ(1, three.get().target.sequence.step);
    EXPECT_EQ(-1, last.get().target.sequence.begin);
    EXPECT_TRUE(ql::index(ql::seq(ql::seq(4), true)).get().is_batch);
    EXPECT_FALSE(ql::index(ql_seq{0, 3, 1}).get().is_batch);

    // Array indices hold a reference of their own in every copy.
    const std::vector<int> pos = {1, 3};
    ql::index *original = new ql::index(ql::array(2, pos.data()));
    EXPECT_FALSE(original->get().is_sequence);
    ql::index copy(*original);
    ql::index assigned;
    assigned = *original;
    assigned = assigned;
    delete original;
    const ql::array v = floats(iota(5), 5);
    EXPECT_EQ((std::vector<float>{1, 3}), values<float>(v(copy)));
    EXPECT_EQ((std::vector<float>{1, 3}), values<float>(v(assigned)));
    assigned = ql::index(2);
    EXPECT_TRUE(assigned.get().is_sequence);
}

TEST(CppIndex, ReadsRegions) {
    const ql::array a = floats(iota(12), 4, 3);
    EXPECT_EQ((std::vector<float>{1, 2, 5, 6, 9, 10}), values<float>(a(ql::seq(1, 2), ql::span)));
    EXPECT_EQ((std::vector<float>{4, 5, 6, 7}), values<float>(a(ql::span, 1)));
    EXPECT_EQ((std::vector<float>{11}), values<float>(a(-1, -1)));
    const std::vector<int> cols = {2, 0};
    EXPECT_EQ((std::vector<float>{9, 1}), values<float>(a(1, ql::array(2, cols.data()))));

    const ql::array m = floats(iota(20), 4, 5), cube(4, 5, 2, f32);
    EXPECT_EQ((std::vector<dim_t>{1, 5, 1, 1}), extents(m.row(2).dims()));
    EXPECT_EQ((std::vector<dim_t>{4, 3, 1, 1}), extents(m.cols(1, 3).dims()));
    EXPECT_EQ((std::vector<dim_t>{4, 5, 1, 1}), extents(cube.slice(0).dims()));
    EXPECT_EQ((std::vector<dim_t>{4, 5, 2, 1}), extents(cube.slices(0, 1).dims()));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { return m.rows(3, 1).dims(); }).err());
    EXPECT_EQ(QL_ERR_INVALID_SIZE, thrown([&] { return m(ql::seq(0, 9), 0).dims(); }).err());

    // One indexer: along a vector's own dimension, else over all elements.
    const ql::array row = floats(iota(5), 1, 5);
    EXPECT_EQ((std::vector<dim_t>{1, 2, 1, 1}), extents(row(ql::seq(1, 2)).dims()));
    EXPECT_EQ((std::vector<dim_t>{2, 1, 1, 1}), extents(floats(iota(5), 5)(ql::seq(1, 2)).dims()));
    EXPECT_EQ((std::vector<float>{7}), values<float>(m(7)));
    EXPECT_EQ((std::vector<dim_t>{3, 1, 1, 1}), extents(m(ql::seq(0, 2)).dims()));
    EXPECT_EQ(QL_ERR_INVALID_SIZE, thrown([] { return ql::array(0, 1, f32)(0).dims(); }).err());

    const ql::ql_cfloat z[1] = {ql::ql_cfloat(0, 0)};
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { return a(ql::array(1, z)).dims(); }).err());
}

TEST(CppIndex, ProxyQueriesAndTransfers) {
    const ql::array a = floats(iota(12), 4, 3);
    const auto p = a(ql::seq(1, 2), ql::span);
    EXPECT_EQ(f32, p.type());
    EXPECT_EQ(6, p.elements());
    EXPECT_EQ(24u, p.bytes());
    EXPECT_EQ(2u, p.numdims());
    EXPECT_FALSE(p.isvector());
    EXPECT_TRUE(a.col(1).iscolumn());
    EXPECT_TRUE(a.row(1).isrow());
    EXPECT_EQ(1.0f, p.scalar<float>());
    float *h = p.host<float>();
    EXPECT_EQ(10.0f, h[5]);
    delete[] h;
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, thrown([&] { return p.scalar<double>(); }).err());
    EXPECT_EQ(f64, p.as(f64).type());
    EXPECT_EQ((std::vector<dim_t>{3, 2, 1, 1}), extents(p.T().dims()));
    EXPECT_NE(nullptr, p.device<float>());

    const ql_array h1 = p.get(), h2 = p.get();
    EXPECT_NE(h1, h2);
    EXPECT_EQ(QL_SUCCESS, ql_release_array(h1));
    EXPECT_EQ(QL_SUCCESS, ql_release_array(h2));

    // Proxies are operands of every operator and free function.
    EXPECT_EQ((std::vector<float>{4, 6, 8, 10}), values<float>(a.col(0) + a.col(1)));
    EXPECT_EQ((std::vector<float>{0, 8, 16}), values<float>(2 * a.row(0)));
    EXPECT_EQ((std::vector<char>{0, 1, 0, 0}), values<char>(a.col(0) == 1));
    EXPECT_EQ((std::vector<float>{1, 2}), values<float>(ql::abs(-a(ql::seq(1, 2), 0))));

    // Selectors of a proxy select within its region.
    EXPECT_EQ((std::vector<float>{5, 9}), values<float>(a(ql::span, ql::seq(1, 2)).row(1)));
    EXPECT_EQ((std::vector<float>{9, 10}), values<float>(p.col(2)));
}

TEST(CppIndex, WritesThroughProxies) {
    ql::array a = ql::constant(0, 5, 5, f32);
    const ql::array before(a);
    const ql_array handle = a.get();
    a(ql::span, 0) = 7;
    EXPECT_NE(handle, a.get());
    std::vector<float> want(25, 0.0f);
    for (int i = 0; i < 5; ++i) want[i] = 7;
    EXPECT_EQ(want, values<float>(a));
    EXPECT_EQ(std::vector<float>(25, 0.0f), values<float>(before));

    // A copy keeps its values when the other side is written, both ways.
    ql::array b(a);
    b(0, 0) = -1;
    EXPECT_EQ(7.0f, a.scalar<float>());
    a(0, 0) = -2;
    EXPECT_EQ(-1.0f, b.scalar<float>());

    const int s[6] = {1, 2, 3, 4, 5, 6};
    ql::array rows(3, 2, s);
    rows(ql::seq(0, 1), ql::span) = 0;
    EXPECT_EQ((std::vector<int>{0, 0, 3, 0, 0, 6}), values<int>(rows));
    rows(ql::seq(0, 1), ql::span) = 2.9;  // converted to the parent's type
    EXPECT_EQ((std::vector<int>{2, 2, 3, 2, 2, 6}), values<int>(rows));

    // A linear proxy over an index array keeps the parent's extents.
    ql::array lin = ql::constant(0, 2, 3, f32);
    const int corners[2] = {0, 5};
    lin(ql::array(2, corners)) = 1;
    EXPECT_EQ((std::vector<dim_t>{2, 3, 1, 1}), extents(lin.dims()));
    EXPECT_EQ((std::vector<float>{1, 0, 0, 0, 0, 1}), values<float>(lin));

    // One region into another; an index array needs the parent's type.
    ql::array m = floats(iota(6), 2, 3);
    m.col(0) = m.col(2);
    EXPECT_EQ((std::vector<float>{4, 5, 2, 3, 4, 5}), values<float>(m));
    const int one[1] = {1};
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              thrown([&] { m(ql::array(1, one)) = ql::constant(1, 1, s32); }).err());
    EXPECT_EQ(QL_ERR_INVALID_SIZE, thrown([&] { m(ql::seq(0, 5), 0) = 1; }).err());
}

TEST(CppIndex, CompoundAssignmentIntoRegions) {
    ql::array a = floats(iota(25), 5, 5);
    const ql::array source(a);
    a.col(0) += 1;
    a.col(1) += a.col(2);
    a.col(2) *= 2.0;
    const std::vector<float> got = values<float>(a);
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(float(r) + 1, got[r]);
        EXPECT_EQ(float(5 + r) + float(10 + r), got[5 + r]);
        EXPECT_EQ(2.0f * float(10 + r), got[10 + r]);
        EXPECT_EQ(float(15 + r), got[15 + r]);
    }
    EXPECT_EQ(iota(25), values<float>(source));
    ql::array empty(0, 0, f32);
    EXPECT_EQ(QL_ERR_INVALID_SIZE, thrown([&] { empty(ql::span, ql::span) += 1; }).err());
}

// Jacobi sweeps written as one assignment of an expression of shifted
// regions to the interior: each sweep reads only the values before it, a copy
// taken before keeps them, and so does a region held as an array of its own.
TEST(CppIndex, StencilAssignmentReadsTheOldValues) {
    const int n0 = 9, n1 = 7;
    std::vector<float> u(n0 * n1), f(n0 * n1);
    for (int i = 0; i < n0 * n1; ++i) {
        u[i] = float((i * 37) % 11);
        f[i] = float((i * 13) % 5);
    }
    ql::array du = floats(u, n0, n1);
    const ql::array df = floats(f, n0, n1);
    const ql::array before(du);
    const ql::array heldRegion = du(ql::seq(1, 3), ql::seq(1, 3));
    const std::vector<float> heldValues = values<float>(heldRegion);
    const ql::seq in0(1, n0 - 2), in1(1, n1 - 2);
    for (int sweep = 0; sweep < 3; ++sweep) {
        du(in0, in1) = 0.25f * (du(ql::seq(0, n0 - 3), in1) + du(ql::seq(2, n0 - 1), in1) +
                                du(in0, ql::seq(0, n1 - 3)) + du(in0, ql::seq(2, n1 - 1)) -
                                0.5f * df(in0, in1));
        std::vector<float> next = u;
        for (int j = 1; j < n1 - 1; ++j)
            for (int i = 1; i < n0 - 1; ++i) {
                const int at = i + j * n0;
                next[at] = 0.25f * (u[at - 1] + u[at + 1] + u[at - n0] + u[at + n0] - 0.5f * f[at]);
            }
        u = next;
        EXPECT_EQ(u, values<float>(du)) << "sweep " << sweep;
    }
    std::vector<float> first(n0 * n1);
    for (int i = 0; i < n0 * n1; ++i) first[i] = float((i * 37) % 11);
    EXPECT_EQ(first, values<float>(before));
    EXPECT_EQ(heldValues, values<float>(heldRegion));
}

TEST(CppIndex, GforBatches) {
    const ql::array a = floats(iota(12), 4, 3);
    ql::array b = ql::constant(0, 4, 3, f32);
    // The region computed inside the batch carries the batch last and is
    // moved back before the write.
    gfor(ql::seq i, 3) { b(ql::span, i) = a(ql::span, i) * 2; }
    std::vector<float> want = iota(12);
    for (float &x : want) x *= 2;
    EXPECT_EQ(want, values<float>(b));
    EXPECT_FALSE(ql::gforGet());

    // A value without the batch dimension is tiled along it.
    const ql::array col = floats({1, 2, 3, 4}, 4);
    gfor(ql::seq i, 3) { b(ql::span, i) = col; }
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}), values<float>(b));

    // The non-const conversion moves the batch dimension last, the const one
    // does not.
    const ql::array cube(5, 6, 7, f32);
    ql::array writable(cube);
    const ql::index batch(ql::seq(ql::seq(0, 3), true));
    const ql::array moved = writable(ql::span, ql::span, batch);
    const ql::array kept = cube(ql::span, ql::span, batch);
    EXPECT_EQ((std::vector<dim_t>{5, 6, 1, 4}), extents(moved.dims()));
    EXPECT_EQ((std::vector<dim_t>{5, 6, 4, 1}), extents(kept.dims()));
}

TEST(CppIndex, CopyAndLookup) {
    ql::array dst = ql::constant(0, 3, 3, f32);
    const ql_array handle = dst.get();
    ql::copy(dst, floats(iota(6), 3, 2), ql::span, ql::seq(0, 1));
    EXPECT_EQ(handle, dst.get());
    EXPECT_EQ((std::vector<float>{0, 1, 2, 3, 4, 5, 0, 0, 0}), values<float>(dst));

    const int pos[2] = {4, 1};
    const ql::array idx(2, pos);
    const ql::array row = floats(iota(5), 1, 5);
    EXPECT_EQ((std::vector<float>{4, 1}), values<float>(ql::lookup(row, idx)));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { return ql::lookup(row, idx, 4); }).err());
}

}  // namespace
