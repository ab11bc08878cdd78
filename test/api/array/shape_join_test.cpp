// ql_join and ql_join_many against a host reference, and their refusals.
#include "shape_util.hpp"

namespace {

using namespace shapetest;

template <typename T>
class JoinTypes : public ::testing::Test {};
// gtest instantiates each TYPED_TEST of this suite once per type in AllHostTypes, so the bodies
// may use only operations that exist for all of those types.
TYPED_TEST_SUITE(JoinTypes, AllHostTypes);

// Every join dimension, inputs longer than one block along dimension 0, a
// strided view as the second input and a pending first input.
TYPED_TEST(JoinTypes, MatchesReferenceAlongEveryDimension) {
    using T = TypeParam;
    for (int dim = 0; dim < 4; dim++) {
        // The inputs may differ only along the join dimension. For dim 0, b is 5x3x2x2 and the
        // result has 305 rows; for dim 1, b is 300x1x2x2 and the result is 300x4x2x2.
        Dims a{300, 3, 2, 2}, b{300, 3, 2, 2};
        b[dim] = dim == 0 ? 5 : 1;
        const Host<T> ha = distinct<T>(a, 1), hb = distinct<T>(b, 2);
        Handle first = toDevice(ha), second = toDevice(hb);
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_join(out.out(), dim, first, second));
        expectEqual(joinRef<T>(dim, {ha, hb}), out, "dim " + std::to_string(dim));
    }
    Handle parent;
    Host<T> viewed;
    // The view fills both parent and viewed: parent keeps the underlying array in a handle, viewed
    // is the host copy that the reference is built from. Joining the 2x3 constant with the 4x3
    // view along dimension 0 gives 6x3.
    Handle view = stridedView<T>({4, 3, 1, 1}, parent, viewed, 4);
    Handle pending = pendingConstant<T>({2, 3}, valueAt<T>(5));
    const Host<T> constant =
        generate<T>({2, 3, 1, 1}, [](dim_t, dim_t, dim_t, dim_t) { return valueAt<T>(5); });
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_join(out.out(), 0, pending, view));
    expectEqual(joinRef<T>(0, {constant, viewed}), out, "pending and view");
}

TYPED_TEST(JoinTypes, ManyInputsLandAtTheirOffsets) {
    using T = TypeParam;
    std::vector<Host<T>> hosts;
    std::vector<Handle> handles;
    // The inputs are 5x2, 5x3 and 5x4, so along dimension 1 they start at columns 0, 2 and 5 of a
    // 5x9 result. With unequal widths, an offset computed as index times width would land in the
    // wrong column.
    for (int i = 0; i < 3; i++) {
        hosts.push_back(distinct<T>({5, 2 + i, 1, 1}, i));
        handles.push_back(toDevice(hosts.back()));
    }
    const ql_array list[3] = {handles[0], handles[1], handles[2]};
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_join_many(out.out(), 1, 3, list));
    expectEqual(joinRef<T>(1, hosts), out, "three along dim 1");
}

TEST(Join, TenInputsAndRepeatedHandles) {
    std::vector<Host<int>> hosts;
    std::vector<Handle> handles;
    // The list holds raw ql_array values, while the entries of handles own the references. The
    // handles must therefore outlive every call that reads the list.
    std::vector<ql_array> list;
    // Ten is the largest count that ql_join_many accepts. Ten 1x2 rows along dimension 0 give a
    // 10x2 result.
    for (int i = 0; i < 10; i++) {
        hosts.push_back(distinct<int>({1, 2, 1, 1}, i));
        handles.push_back(toDevice(hosts.back()));
        list.push_back(handles.back());
    }
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_join_many(out.out(), 0, 10, list.data()));
    expectEqual(joinRef<int>(0, hosts), out, "ten rows");

    // The same handle may appear several times in one call. Along dimension 2, three copies of a
    // 1x2 array give 1x2x3.
    const ql_array same[3] = {list[0], list[0], list[0]};
    ASSERT_EQ(QL_SUCCESS, ql_join_many(out.out(), 2, 3, same));
    expectEqual(joinRef<int>(2, {hosts[0], hosts[0], hosts[0]}), out, "one handle three times");
}

TEST(Join, RefusalsNameTheirCondition) {
    Handle a23 = toDevice(distinct<float>({2, 3, 1, 1}));
    Handle a33 = toDevice(distinct<float>({3, 3, 1, 1}));
    Handle d23 = toDevice(distinct<double>({2, 3, 1, 1}));
    const dim_t none[2] = {0, 3};
    Handle empty;
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), 2, none, f32));
    struct Case {
        int dim;
        ql_array first, second;
        ql_err code;
        const char *text;
    };
    // The text is the failed condition as it appears in the error message. With two empty inputs
    // the message names sinfo, which fixes the order of the checks: the second input is tested
    // before the first. The last pair differs along dimension 0 while the join runs along
    // dimension 1.
    const Case cases[] = {
        {4, a23, a23, QL_ERR_INVALID_ARGUMENT, "dim >= 0 && dim < 4"},
        {-1, a23, a23, QL_ERR_INVALID_ARGUMENT, "dim >= 0 && dim < 4"},
        {0, a23, d23, QL_ERR_INVALID_ARGUMENT, "finfo.getType() == sinfo.getType()"},
        {0, a23, empty, QL_ERR_INVALID_SIZE, "sinfo.elements() > 0"},
        {0, empty, a23, QL_ERR_INVALID_SIZE, "finfo.elements() > 0"},
        {0, empty, empty, QL_ERR_INVALID_SIZE, "sinfo.elements() > 0"},
        {1, a23, a33, QL_ERR_INVALID_SIZE, "fdims[i] == sdims[i]"},
    };
    for (const Case &c : cases) {
        // Starting from null shows that a refused call leaves the output handle unwritten.
        ql_array out = nullptr;
        EXPECT_EQ(c.code, ql_join(&out, c.dim, c.first, c.second)) << c.text;
        EXPECT_EQ(nullptr, out) << c.text;
        EXPECT_NE(std::string::npos, lastError().find(c.text)) << c.text;
    }
    Handle out;
    // The pair refused along dimension 1 is accepted along dimension 0, where the extents may
    // differ: 2 + 3 rows give 5x3.
    EXPECT_EQ(QL_SUCCESS, ql_join(out.out(), 0, a23, a33));
    EXPECT_EQ((std::vector<dim_t>{5, 3, 1, 1}), dimsOf(out));
}

TEST(Join, ManyRefusesCountsOutsideTwoToTen) {
    Handle a = toDevice(distinct<float>({2, 2, 1, 1}));
    // The list really holds 11 valid entries, so for n = 11 only the count can be the reason for
    // the refusal.
    std::vector<ql_array> list(11, a.get());
    for (unsigned n : {0u, 1u, 11u}) {
        ql_array out = nullptr;
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_join_many(&out, 0, n, list.data())) << n;
        EXPECT_NE(std::string::npos, lastError().find("n_arrays > 1 && n_arrays <= 10")) << n;
        EXPECT_EQ(nullptr, out);
    }
    Handle b = toDevice(distinct<float>({2, 3, 1, 1}));
    Handle s = toDevice(distinct<short>({2, 2, 1, 1}));
    // 2x2 and 2x3 differ along dimension 1, which is not the join dimension 0. The mixed pair has
    // equal extents and differs in type alone.
    const ql_array mismatch[2] = {a, b};
    const ql_array mixed[2] = {a, s};
    ql_array out = nullptr;
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_join_many(&out, 0, 2, mismatch));
    EXPECT_NE(std::string::npos, lastError().find("dims[0][i] == dims[j][i]"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_join_many(&out, 0, 2, mixed));
    EXPECT_NE(std::string::npos, lastError().find("info[0].getType() == info[i].getType()"));
}

}  // namespace
