// Assignment into regions selected by sequences and by indexers, against
// host references, with the sharing rules of the written buffer.
#include "index_test_util.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace apitest {
namespace {

// A step of 0 selects a whole dimension, and the two ones are then not read as positions: on the 4
// rows of the first case below it stands for rows 0 to 3.
const ql_seq kSpan{1, 1, 0};

// The fixture holds nothing but the element type: each typed test runs once for every type in
// AllHostTypes and builds its own arrays, so no state passes from one type to the next.
template <typename T>
class AssignTyped : public ::testing::Test {};
TYPED_TEST_SUITE(AssignTyped, AllHostTypes);

// The values of rhs as the host array type T sees them after the library's
// conversion (only exact values are used, so a static conversion matches).
template <typename T, typename S>
std::vector<T> converted(const std::vector<S> &values) {
    std::vector<T> out;
    for (const S &v : values) {
        if constexpr (std::is_same_v<T, CFloat> || std::is_same_v<T, CDouble>) {
            using P = decltype(T{}.re);
            // A complex target takes both parts across, each narrowed or widened on its own to the
            // target's part type P, so CDouble{1, 2} becomes CFloat{1, 2}.
            if constexpr (std::is_same_v<S, CFloat> || std::is_same_v<S, CDouble>) {
                out.push_back(T{static_cast<P>(v.re), static_cast<P>(v.im)});
            } else {
                out.push_back(T{static_cast<P>(v), P(0)});
            }
        } else if constexpr (std::is_same_v<T, Bool8>) {
            // The byte goes in as it is, without turning a nonzero value into 1, so a caller must
            // reduce its values to 0 and 1 first or the expectation would differ from a real
            // conversion to b8.
            out.push_back(Bool8{static_cast<unsigned char>(v)});
        } else {
            out.push_back(static_cast<T>(v));
        }
    }
    return out;
}

// The right-hand side type of a converting assignment into T.
template <typename T>
using SourceOf = std::conditional_t<std::is_same_v<T, CFloat>, CDouble,
                                    std::conditional_t<std::is_same_v<T, CDouble>, CFloat, int>>;

// Sequences with conversion: a full region, a single element stretched over
// a vector region and a row written into a column, into a fresh lhs (one
// reference: written through a second handle, seen by lhs too).
TYPED_TEST(AssignTyped, SequenceRegionsWithConversion) {
    using T = TypeParam;
    using S = SourceOf<T>;
    // One region told twice: seqs is what the library gets, region is the same selection as
    // explicit positions for the host reference. The two must be kept in step by hand, since
    // nothing here derives one from the other.
    struct Case {
        const char *name;
        std::vector<ql_seq> seqs;
        std::vector<dim_t> rhsDims;
        // One list of positions for each of four dimensions. Dimensions that a matrix lacks hold
        // the single position 0, so that the product of the sizes is still the number of written
        // elements.
        std::array<Positions, 4> region;
    };
    // Begin and end are zero-based and both included, and a negative one counts from the end: {-1,
    // -1, 1} on 4 columns is column 3, and {0, 3, 2} is rows 0 and 2. In the last two cases the
    // right side is a vector lying along another dimension than the region, which is accepted
    // because the number of elements agrees.
    const Case cases[] = {
        {"columns 1 and 2",
         {kSpan, {1, 2, 1}},
         {4, 2},
         {allPositions(4), Positions{1, 2}, Positions{0}, Positions{0}}},
        {"one element over a column",
         {{0, 3, 1}, {-1, -1, 1}},
         {1},
         {allPositions(4), Positions{3}, Positions{0}, Positions{0}}},
        {"a row into a column with a step",
         {{0, 3, 2}, {2, 2, 1}},
         {1, 2},
         {Positions{0, 2}, Positions{2}, Positions{0}, Positions{0}}},
        {"a column into a row",
         {{3, 3, 1}, {0, 3, 1}},
         {4},
         {Positions{3}, allPositions(4), Positions{0}, Positions{0}}},
    };
    for (const Case &c : cases) {
        // Both arrays are made anew for each case. That keeps the cases independent and leaves lhs
        // the only holder of its buffer, which the last check of the loop relies on.
        HostArray<T> want = hostSequence<T>({4, 4});
        Handle lhs = deviceCopy(want);
        dim_t n = 1;
        for (dim_t d : c.rhsDims) n *= d;
        std::vector<S> rhsValues = sequence<S>(static_cast<size_t>(n), 5);
        // Boolean outputs receive values that every conversion keeps.
        if constexpr (std::is_same_v<T, Bool8>)
            for (S &v : rhsValues) v = v % 2;
        Handle rhs = hostArray<S>(rhsValues, c.rhsDims);
        // A null out asks for a new handle. Passing the handle of lhs itself in out is the other
        // form, which asks for a write in place.
        ql_array out = nullptr;
        ASSERT_EQ(QL_SUCCESS, ql_assign_seq(&out, lhs, static_cast<unsigned>(c.seqs.size()),
                                            c.seqs.data(), rhs))
            << c.name << ": " << lastError();
        Handle result(out);
        size_t regionSize = 1;
        for (const Positions &p : c.region) regionSize *= p.size();
        std::vector<T> written = converted<T>(rhsValues);
        // The host reference needs one value for each position, so a single right-hand element is
        // repeated: over a column of 4 rows, regionSize is 4 * 1 * 1 * 1 = 4 copies.
        if (written.size() == 1) written.assign(regionSize, written[0]);
        hostScatter(want, c.region, written);
        expectArray(want, result, c.name);
        expectArray(want, lhs, std::string(c.name) + ": lhs, sole holder of its buffer");
    }
}

TEST(AssignSeq, LargeIntegersKeepTheirValue) {
    // Single precision cannot hold these values: 16777217 is 2^24 + 1 and would come back as
    // 16777216, -16777219 as -16777220, and 2147483647 as 2147483648. A conversion that passed
    // through float on its way would therefore show in each target type.
    const std::vector<int> big{16777217, -16777219, 2147483647};
    Handle rhs = hostArray<int>(big, {3});
    // Elements 1 to 3 of four are written, so the leading 0 in each expected vector also shows
    // that the element before the region is left alone.
    const ql_seq region{1, 3, 1};
    struct Case {
        const char *name;
        Handle lhs;
    };
    Handle s64 = hostArray<long long>({0, 0, 0, 0}, {4});
    Handle f64 = hostArray<double>({0, 0, 0, 0}, {4});
    Handle s32 = hostArray<int>({0, 0, 0, 0}, {4});
    ql_array out = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_assign_seq(&out, s64, 1, &region, rhs));
    Handle a(out);
    EXPECT_EQ((std::vector<long long>{0, 16777217, -16777219, 2147483647}), readBack<long long>(a));
    // out still holds the handle that a has taken, so it goes back to null before the next call,
    // which must ask for a new handle again.
    out = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_assign_seq(&out, f64, 1, &region, rhs));
    Handle b(out);
    EXPECT_EQ((std::vector<double>{0, 16777217, -16777219, 2147483647}), readBack<double>(b));
    out = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_assign_seq(&out, s32, 1, &region, rhs));
    Handle c(out);
    EXPECT_EQ((std::vector<int>{0, 16777217, -16777219, 2147483647}), readBack<int>(c));
}

// Who sees a write: a second handle keeps its values unless the write is in
// place; an operand of a pending expression keeps its values too.
TEST(AssignSeq, SharedBuffersAreCopiedUnlessInPlace) {
    const std::vector<float> old = sequence<float>(16);
    Handle rhs = hostArray<float>({-1, -2, -3, -4, -5, -6, -7, -8}, {4, 2});
    const ql_seq index[] = {kSpan, {1, 2, 1}};

    Handle lhs = hostArray<float>(old, {4, 4});
    Handle second;
    // The retained handle gives the buffer of lhs a second holder. That is what makes the next
    // call copy, where a sole holder would have its own buffer written.
    ASSERT_EQ(QL_SUCCESS, ql_retain_array(second.out(), lhs));
    ql_array out = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_assign_seq(&out, lhs, 2, index, rhs));
    Handle copy(out);
    EXPECT_EQ(old, readBack<float>(lhs));
    EXPECT_EQ(old, readBack<float>(second));
    // Storage runs down the columns, so element 4 of a 4 x 4 array is row 0 of column 1, the first
    // position of the written region, and it receives the first value of rhs.
    EXPECT_EQ(-1.0f, readBack<float>(copy)[4]);

    // In place: written into the shared buffer, seen by both, out holds lhs.
    out = lhs.get();
    ASSERT_EQ(QL_SUCCESS, ql_assign_seq(&out, lhs, 2, index, rhs));
    EXPECT_EQ(out, lhs.get());
    EXPECT_EQ(-1.0f, readBack<float>(second)[4]);

    // An operand of a pending expression: its buffer has another holder.
    Handle operand = hostArray<float>(old, {4, 4});
    Handle sum;
    // The sum is not evaluated here, so it still depends on the buffer of operand when the
    // assignment below runs.
    ASSERT_EQ(QL_SUCCESS, ql_add(sum.out(), operand, operand, false));
    out = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_assign_seq(&out, operand, 2, index, rhs));
    Handle fresh(out);
    EXPECT_EQ(old, readBack<float>(operand));
    // The sum is read only after the write. Had the write gone into the shared buffer, this
    // element would be -1 + -1 = -2 instead of twice the old value.
    EXPECT_EQ(2 * old[4], readBack<float>(sum)[4]);
}

// In place into a view with a step: the parent's elements at the view's
// positions change, no others.
TEST(AssignSeq, InPlaceIntoAViewWritesThroughItsStrides) {
    HostArray<int> want = hostSequence<int>({6, 6});
    Handle parent = deviceCopy(want);
    const ql_seq pick[] = {{1, 4, 1}, {0, 4, 2}};  // rows 1..4, columns 0, 2, 4
    Handle view;
    ASSERT_EQ(QL_SUCCESS, ql_index(view.out(), parent, 2, pick));
    const ql_seq region[] = {{1, 2, 1}, {1, 2, 1}};  // view rows 1, 2; columns 1, 2
    Handle rhs = hostArray<int>({-1, -2, -3, -4}, {2, 2});
    // The view shares the buffer of its parent, so the write has to be asked for in place; a null
    // out would be answered with a copy and the parent would keep its values.
    ql_array out = view.get();
    ASSERT_EQ(QL_SUCCESS, ql_assign_seq(&out, view, 2, region, rhs)) << lastError();
    // View positions map to the parent through the view's begin and step: view rows 1 and 2 are
    // parent rows 1 + 1 = 2 and 1 + 2 = 3, and view columns 1 and 2 are parent columns 0 + 1 * 2 =
    // 2 and 0 + 2 * 2 = 4.
    hostScatter(want, {Positions{2, 3}, Positions{2, 4}, Positions{0}, Positions{0}},
                {-1, -2, -3, -4});
    expectArray(want, parent, "parent");
}

// A pending expression written into a region of a 6 x 5 x 2 parent: twice a
// source region (of the parent itself, overlapping the written region
// shifted, or of another array) plus the other array's region. Whatever the
// write (into a new handle, in place, or into a parent that a second handle
// shares), the expression is evaluated from the parent's old values, and a
// second handle keeps them.
TEST(AssignSeq, PendingExpressionsReadTheOldValues) {
    // Within a case, region and source must select the same shape, because the two selections are
    // added element by element. fromParent tells whether source is taken from the array being
    // written or from the other one.
    struct Case {
        const char *name;
        std::vector<ql_seq> region, source;
        bool fromParent;
    };
    const ql_seq all{1, 1, 0}, first{0, 0, 1}, second{1, 1, 1};
    // Shifts go both ways along rows and columns, so that no single order of writing could pass
    // without keeping the old values. With rows 1 to 4 taken from rows 0 to 3, an ascending loop
    // would read row 1 after overwriting it; with rows 2 to 5 as source, a descending loop would
    // fail the same way. The stepped cases interleave instead: columns 0 and 2 are written from
    // columns 1 and 3, with no position in common.
    const Case cases[] = {
        {"interior from the rows above",
         {{1, 4, 1}, {1, 3, 1}, all},
         {{0, 3, 1}, {1, 3, 1}, all},
         true},
        {"interior from the rows below",
         {{1, 4, 1}, {1, 3, 1}, all},
         {{2, 5, 1}, {1, 3, 1}, all},
         true},
        {"interior from the columns before",
         {{1, 4, 1}, {1, 3, 1}, all},
         {{1, 4, 1}, {0, 2, 1}, all},
         true},
        {"interior from the columns after",
         {{1, 4, 1}, {1, 3, 1}, all},
         {{1, 4, 1}, {2, 4, 1}, all},
         true},
        {"every other column from the next", {all, {0, 2, 2}, all}, {all, {1, 3, 2}, all}, true},
        {"a step along rows from the next rows",
         {{0, 4, 2}, {1, 3, 1}, all},
         {{1, 5, 2}, {1, 3, 1}, all},
         true},
        {"a slab from the next slab", {all, all, first}, {all, all, second}, true},
        {"the second slab from another array's first",
         {all, all, second},
         {all, all, first},
         false},
        {"interior from another array",
         {{1, 4, 1}, {1, 3, 1}, all},
         {{0, 3, 1}, {1, 3, 1}, all},
         false},
        {"a step along rows from another array",
         {{0, 4, 2}, {1, 3, 1}, all},
         {{1, 5, 2}, {1, 3, 1}, all},
         false},
    };
    enum class Write { newHandle, inPlace, sharedParent };
    const HostArray<float> old = hostSequence<float>({6, 5, 2});
    const HostArray<float> otherValues = hostSequence<float>({6, 5, 2}, 100);
    for (const Case &c : cases) {
        std::array<Positions, 4> region, source;
        // The cases name three dimensions while the host helpers take four, so the last one gets
        // the sequence {0, 0, 1}, which is position 0 alone.
        for (int d = 0; d < 4; d++) {
            const ql_seq none{0, 0, 1};
            region[d] = seqPositions(d < 3 ? c.region[d] : none, old.dims[d]);
            source[d] = seqPositions(d < 3 ? c.source[d] : none, old.dims[d]);
        }
        const std::vector<float> src = hostGather(c.fromParent ? old : otherValues, source).values;
        const std::vector<float> oth = hostGather(otherValues, region).values;
        std::vector<float> written(src.size());
        // The additions are in the order in which rhs is built below, (source + other) + source,
        // so that the host and the library round alike.
        for (size_t k = 0; k < src.size(); k++) written[k] = src[k] + oth[k] + src[k];
        HostArray<float> want = old;
        hostScatter(want, region, written);

        for (Write write : {Write::newHandle, Write::inPlace, Write::sharedParent}) {
            const std::string what =
                std::string(c.name) + (write == Write::newHandle ? ", into a new handle"
                                       : write == Write::inPlace ? ", in place"
                                                                 : ", into a shared parent");
            // Each way of writing starts from new copies, since the in-place one changes its
            // parent and would spoil the old values for the next.
            Handle parent = deviceCopy(old), other = deviceCopy(otherValues);
            Handle view, otherRegion, partial, rhs, held;
            // For a source in the parent, view shares the parent's buffer, and both additions
            // below stay pending on it. The assignment thus meets a right side that reads the very
            // memory it is about to write.
            ASSERT_EQ(QL_SUCCESS,
                      ql_index(view.out(), c.fromParent ? parent : other, 3, c.source.data()));
            ASSERT_EQ(QL_SUCCESS, ql_index(otherRegion.out(), other, 3, c.region.data()));
            ASSERT_EQ(QL_SUCCESS, ql_add(partial.out(), view, otherRegion, false));
            ASSERT_EQ(QL_SUCCESS, ql_add(rhs.out(), partial, view, false));
            if (write == Write::sharedParent) {
                ASSERT_EQ(QL_SUCCESS, ql_retain_array(held.out(), parent));
            }
            ql_array out = write == Write::inPlace ? parent.get() : nullptr;
            ASSERT_EQ(QL_SUCCESS, ql_assign_seq(&out, parent, 3, c.region.data(), rhs))
                << what << ": " << lastError();
            if (write == Write::inPlace) {
                EXPECT_EQ(out, parent.get()) << what;
                expectArray(want, parent, what);
                // Here out is the handle that parent already owns, so it must not be wrapped in a
                // second Handle. The checks below also need the old values to live on in the
                // parent, which does not hold after a write in place.
                continue;
            }
            Handle result(out);
            expectArray(want, result, what);
            if (write == Write::sharedParent) {
                expectArray(old, held, what + ": the second handle");
                expectArray(old, parent, what + ": the parent");
            }
            // The expression still reads the old values when evaluated later.
            HostArray<float> expression;
            expression.values = written;
            // The pending right side has the shape of the region, not of the parent: rows 1 to 4
            // and columns 1 to 3 of both slabs give 4 x 3 x 2 x 1.
            for (int d = 0; d < 4; d++) expression.dims[d] = dim_t(region[d].size());
            expectArray(expression, rhs, what + ": the expression");
        }
    }
}

// A single sequence on an array of more dimensions counts elements in storage order. Positions 2
// to 5 of a 4 x 3 array run across a column border: rows 2 and 3 of column 0, then rows 0 and 1 of
// column 1.
TEST(AssignSeq, OneSequenceOnAMatrixMakesANewArray) {
    const std::vector<float> old = sequence<float>(12);
    Handle lhs = hostArray<float>(old, {4, 3});
    Handle rhs = hostArray<float>({-1, -2, -3, -4}, {4});
    const ql_seq index{2, 5, 1};
    // The in-place form is asked for, yet with one sequence on a matrix the call replaces out by a
    // new handle and lhs keeps its values. A caller must therefore read the result from out and
    // release it separately.
    ql_array out = lhs.get();
    ASSERT_EQ(QL_SUCCESS, ql_assign_seq(&out, lhs, 1, &index, rhs));
    Handle result(out);
    ASSERT_NE(out, lhs.get());
    std::vector<float> want = old;
    for (int i = 0; i < 4; i++) want[2 + i] = static_cast<float>(-1 - i);
    EXPECT_EQ((std::vector<dim_t>{4, 3, 1, 1}), dimsOf(result));
    EXPECT_EQ(want, readBack<float>(result));
    EXPECT_EQ(old, readBack<float>(lhs));
}

TEST(AssignSeq, RefusedAssignmentsLeaveNothingBehind) {
    Handle lhs = hostArray<float>(sequence<float>(12), {4, 3});
    Handle vec5 = hostArray<float>(sequence<float>(5), {5});
    Handle row5 = hostArray<float>(sequence<float>(5), {1, 5});
    Handle one = hostArray<float>({1}, {1});
    Handle c32 = hostArray<CFloat>({CFloat{1, 2}}, {1});
    Handle c64lhs = hostArray<CDouble>({CDouble{1, 2}, CDouble{3, 4}}, {2});
    Handle f64one = hostArray<double>({1}, {1});
    Handle empty;
    const dim_t emptyDims[] = {0, 3};
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), 2, emptyDims, f32));
    const ql_seq span2[] = {kSpan, kSpan};
    const ql_seq span3[] = {kSpan, kSpan, kSpan};
    const ql_seq five[] = {kSpan, kSpan, kSpan, kSpan, kSpan};
    const ql_seq negStep[] = {{3, 0, -1}, kSpan};
    // A NaN compares false with everything, so it fails the step >= 0 check just as a negative
    // step does.
    const ql_seq nanStep[] = {{0, 3, std::nan("")}, kSpan};
    const ql_seq block[] = {{0, 2, 1}, {0, 1, 1}};
    const ql_seq col[] = {{0, 3, 1}, {1, 1, 1}};
    const ql_seq fromEnd[] = {{-2, 6, 1}, kSpan};
    const ql_seq first[] = {{0, 0, 1}};
    // The handles are borrowed from the Handle objects above, which must outlive the table. text
    // is a piece of the expected error message, so rewording a check in the library breaks these
    // cases even when the code stays the same.
    struct Case {
        const char *name;
        ql_array lhs;
        unsigned ndims;
        const ql_seq *index;
        ql_array rhs;
        ql_err code;
        const char *text;
    };
    // Some rows also fix which check comes first: five sequences on a matrix break both the limit
    // of 4 and the limit set by the dimensions of lhs, and the first one is reported. A single
    // element stretches over a vector region, as in the typed test above, but not over the 3 x 2
    // block.
    const Case cases[] = {
        {"null lhs", nullptr, 2, span2, one, QL_ERR_INVALID_ARGUMENT, "(lhs!=0)"},
        {"no sequence", lhs, 0, span2, one, QL_ERR_INVALID_ARGUMENT, "(ndims>0)"},
        {"five sequences", lhs, 5, five, one, QL_ERR_INVALID_ARGUMENT, "(ndims<=4)"},
        {"null rhs", lhs, 2, span2, nullptr, QL_ERR_INVALID_ARGUMENT, "(rhs!=0)"},
        {"negative step", lhs, 2, negStep, one, QL_ERR_INVALID_ARGUMENT, "(index[i].step>=0)"},
        {"NaN step", lhs, 2, nanStep, one, QL_ERR_INVALID_ARGUMENT, "(index[i].step>=0)"},
        // At most as many sequences as lhs has dimensions.
        {"three sequences on a matrix", lhs, 3, span3, one, QL_ERR_INVALID_SIZE,
         "(outDs.ndims()>=(dim_t)n)"},
        {"two sequences on a vector", vec5, 2, span2, one, QL_ERR_INVALID_SIZE,
         "(outDs.ndims()>=(dim_t)n)"},
        {"complex into real", lhs, 2, span2, c32, QL_ERR_UNSUPPORTED_TYPE,
         "Invalid type for argument 1"},
        {"real into complex", c64lhs, 1, first, f64one, QL_ERR_UNSUPPORTED_TYPE,
         "Invalid type for argument 1"},
        {"one element over a block", lhs, 2, block, one, QL_ERR_INVALID_SIZE,
         "Size mismatch between input and output"},
        {"five elements into four", lhs, 2, col, vec5, QL_ERR_INVALID_SIZE,
         "Size mismatch between input and output"},
        {"row into a one-dimensional lhs", vec5, 1, first, row5, QL_ERR_INVALID_SIZE,
         "(outDs.ndims()>=iDims.ndims())"},
        {"lhs into a smaller region of itself", lhs, 2, block, lhs, QL_ERR_INVALID_SIZE,
         "Size mismatch between input and output"},
        {"resolved begin past the end", lhs, 2, fromEnd, one, QL_ERR_INVALID_ARGUMENT,
         "(last>=0 && last<extent)"},
        {"one sequence on an empty lhs", empty, 1, first, one, QL_ERR_INVALID_ARGUMENT,
         "(lInfo.ndims()>0)"},
    };
    // The count is taken once all inputs exist, so a difference after the loop can only come from
    // the refused calls.
    const qltest::Usage before = qltest::usage();
    for (const Case &c : cases) {
        ql_array out = nullptr;
        EXPECT_EQ(c.code, ql_assign_seq(&out, c.lhs, c.ndims, c.index, c.rhs)) << c.name;
        // A refused call must leave out null, so that a caller has nothing to release after an
        // error.
        EXPECT_EQ(out, nullptr) << c.name;
        const std::string text = lastError();
        EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
    }
    EXPECT_EQ(before.lockBuffers, qltest::usage().lockBuffers) << "no array left behind";

    // Accepted: c64 values into c32, and lhs assigned to itself.
    Handle c32lhs = hostArray<CFloat>({CFloat{0, 0}, CFloat{0, 0}}, {2});
    ql_array out = nullptr;
    const ql_seq both{0, 1, 1};
    ASSERT_EQ(QL_SUCCESS, ql_assign_seq(&out, c32lhs, 1, &both, c64lhs));
    Handle converted(out);
    EXPECT_EQ((std::vector<CFloat>{CFloat{1, 2}, CFloat{3, 4}}), readBack<CFloat>(converted));
    out = nullptr;
    // Assigning an array to the whole of itself is accepted because the shapes agree, and it must
    // give back the same values although source and target are one buffer.
    ASSERT_EQ(QL_SUCCESS, ql_assign_seq(&out, lhs, 2, span2, lhs));
    Handle same(out);
    EXPECT_EQ(sequence<float>(12), readBack<float>(same));
}

// ---------------------------------------------------------------- ql_assign_gen

// Index arrays mixed with sequences over the dimensions of a 5 x 4 x 3 lhs,
// for every element type; index values outside a dimension are folded.
TYPED_TEST(AssignTyped, GeneralAssignmentScattersThroughIndexArrays) {
    using T = TypeParam;
    HostArray<T> want = hostSequence<T>({5, 4, 3});
    Handle lhs = deviceCopy(want);
    // Rows 4, 0 and 1 (the last folded), slices 2 and 0: no position twice.
    Handle rowIdx = hostArray<unsigned>({4, 0, 4294967294u}, {3});
    // An index array may be of floating type; 2.5 selects slice 2.
    Handle sliceIdx = hostArray<float>({2.5f, 0.0f}, {2});
    const ql_index_t records[3] = {arrayIndexer(rowIdx), seqIndexer({1, 3, 2}),
                                   arrayIndexer(sliceIdx)};
    const std::vector<T> rhsValues = sequence<T>(3 * 2 * 2, 9);
    Handle rhs = hostArray<T>(rhsValues, {3, 2, 2});
    ql_array out = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_assign_gen(&out, lhs, 3, records, rhs)) << lastError();
    Handle result(out);
    // The positions stay in the order of the index arrays, not sorted: the first row of rhs lands
    // in row 4, the second in row 0 and the third in row 1.
    hostScatter(want, {Positions{4, 0, 1}, Positions{1, 3}, Positions{2, 0}, Positions{0}},
                rhsValues);
    expectArray(want, result, "scatter");
}

TEST(AssignGen, ScalarsVectorsFoldingAndSharing) {
    HostArray<int> want = hostSequence<int>({5, 3});
    Handle lhs = deviceCopy(want);
    Handle second;
    ASSERT_EQ(QL_SUCCESS, ql_retain_array(second.out(), lhs));
    // Index values len, len + 1, -1 and -len along a dimension of 5.
    Handle idx = hostArray<long long>({5, 6, -1, -5}, {4});
    Handle value = hostArray<int>({-7}, {1});
    const ql_index_t records[2] = {arrayIndexer(idx), seqIndexer({1, 1, 1})};
    ql_array out = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_assign_gen(&out, lhs, 2, records, value)) << lastError();
    Handle result(out);
    hostScatter(want, {Positions{4, 3, 0}, Positions{1}, Positions{0}, Positions{0}}, {-7, -7, -7});
    expectArray(want, result, "scalar over folded positions");
    expectArray(hostSequence<int>({5, 3}), second, "the shared buffer was copied");

    // A row vector into a column region, in place: both handles see it. Its
    // positions are distinct: which of two writes to one place lands is not
    // defined on a device, where the writes run in parallel.
    Handle distinctIdx = hostArray<long long>({5, 6, -1, -2}, {4});
    // With -2 in place of -5 the rows are 4, 3, 0 and 1, so each of the four values has a place of
    // its own.
    const ql_index_t distinct[2] = {arrayIndexer(distinctIdx), seqIndexer({1, 1, 1})};
    Handle row = hostArray<int>({-1, -2, -3, -4}, {1, 4});
    out = lhs.get();
    ASSERT_EQ(QL_SUCCESS, ql_assign_gen(&out, lhs, 2, distinct, row));
    EXPECT_EQ(out, lhs.get());
    // The reference starts again from the initial values, because the first assignment went into a
    // copy and left lhs as it was.
    HostArray<int> inPlace = hostSequence<int>({5, 3});
    hostScatter(inPlace, {Positions{4, 3, 0, 1}, Positions{1}, Positions{0}, Positions{0}},
                {-1, -2, -3, -4});
    expectArray(inPlace, second, "in place, seen by the second handle");

    // One index array on a matrix counts in storage order; lhs keeps its values.
    Handle linear = hostArray<int>({14, 0}, {2});
    const ql_index_t one = arrayIndexer(linear);
    Handle pair = hostArray<int>({-8, -9}, {2});
    out = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_assign_gen(&out, lhs, 1, &one, pair));
    Handle flat(out);
    // lhs is read after the assignment, so this vector alone could not tell a copy from a write
    // into lhs. The last check of this step, that element 14 of lhs is not -8, settles that.
    std::vector<int> values = readBack<int>(lhs);
    values[14] = -8;
    values[0] = -9;
    EXPECT_EQ((std::vector<dim_t>{5, 3, 1, 1}), dimsOf(flat));
    EXPECT_EQ(values, readBack<int>(flat));
    EXPECT_NE(-8, readBack<int>(lhs)[14]);

    // Sequences only take the converting road.
    Handle doubles = hostArray<double>({0.5, 1.5, 2.5}, {3});
    const ql_index_t seqs[2] = {seqIndexer({0, 2, 1}), seqIndexer({0, 0, 1})};
    out = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_assign_gen(&out, lhs, 2, seqs, doubles));
    Handle conv(out);
    EXPECT_EQ(1, readBack<int>(conv)[1]);
}

TEST(AssignGen, RefusedAssignmentsLeaveNothingBehind) {
    Handle lhs = hostArray<float>(sequence<float>(12), {4, 3});
    Handle cube = hostArray<float>(sequence<float>(24), {2, 3, 4});
    Handle idx = hostArray<unsigned>({0, 2}, {2});
    Handle b8Idx = hostArray<Bool8>({Bool8{1}, Bool8{0}}, {2});
    Handle c64Idx = hostArray<CDouble>({CDouble{1, 0}, CDouble{0, 0}}, {2});
    Handle rows = hostArray<float>(sequence<float>(6), {2, 3});
    Handle rowsF64 = hostArray<double>(sequence<double>(6), {2, 3});
    Handle one = hostArray<float>({1}, {1});
    Handle complexLhs = hostArray<CFloat>(std::vector<CFloat>(12, CFloat{1, 2}), {4, 3});
    Handle empty;
    const dim_t emptyDims[] = {0, 3};
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), 2, emptyDims, f32));
    const ql_index_t bySeqs[2] = {seqIndexer({0, 1, 1}), seqIndexer(kSpan)};
    const ql_index_t byRows[2] = {arrayIndexer(idx), seqIndexer(kSpan)};
    const ql_index_t byB8[2] = {arrayIndexer(b8Idx), seqIndexer(kSpan)};
    const ql_index_t byC64[2] = {arrayIndexer(c64Idx), seqIndexer(kSpan)};
    // On the 3 columns of lhs an end of -5 resolves to 3 - 5 = -2, which is below 0 and fails the
    // bounds check.
    const ql_index_t badSeq[2] = {arrayIndexer(idx), seqIndexer({0, -5, 1})};
    const ql_index_t five[5] = {byRows[0], byRows[1], byRows[1], byRows[1], byRows[1]};
    struct Case {
        const char *name;
        ql_array lhs;
        dim_t ndims;
        const ql_index_t *records;
        ql_array rhs;
        ql_err code;
        const char *text;
    };
    // The number of indexers must be 1 or exactly the number of dimensions of lhs, which is
    // stricter than ql_assign_seq with its upper limit. Element types must be equal once an index
    // array takes part.
    const Case cases[] = {
        {"no indexer", lhs, 0, byRows, rows, QL_ERR_INVALID_ARGUMENT, "(ndims>0)"},
        {"five indexers", lhs, 5, five, rows, QL_ERR_INVALID_ARGUMENT, "(ndims<=4)"},
        {"null records", lhs, 2, nullptr, rows, QL_ERR_INVALID_ARGUMENT, "(indexs!=NULL)"},
        {"null lhs", nullptr, 2, byRows, rows, QL_ERR_INVALID_ARGUMENT, "(lhs!=0)"},
        {"null rhs", lhs, 2, byRows, nullptr, QL_ERR_INVALID_ARGUMENT, "(rhs!=0)"},
        {"two indexers on three dimensions", cube, 2, byRows, rows, QL_ERR_INVALID_ARGUMENT,
         "(ndims == 1) || (ndims == (dim_t)lInfo.ndims())"},
        {"types differ", lhs, 2, byRows, rowsF64, QL_ERR_INVALID_ARGUMENT, "(lhsType==rhsType)"},
        // Sequences only: the rules of ql_assign_seq, which converts real to
        // real only.
        {"real into complex by sequences", complexLhs, 2, bySeqs, rows, QL_ERR_UNSUPPORTED_TYPE,
         "Invalid type for argument 1"},
        {"empty rhs", lhs, 2, byRows, empty, QL_ERR_INVALID_ARGUMENT, "(rhsDims.ndims()>0)"},
        {"b8 index array", lhs, 2, byB8, rows, QL_ERR_INVALID_ARGUMENT, "(idxType!=b8 )"},
        {"c64 index array", lhs, 2, byC64, rows, QL_ERR_INVALID_ARGUMENT, "(idxType!=c64)"},
        {"rhs of more dimensions than lhs", lhs, 2, byRows, cube, QL_ERR_INVALID_ARGUMENT,
         "(lhsDims.ndims()>=rhsDims.ndims())"},
        {"resolved end before the start", lhs, 2, badSeq, rows, QL_ERR_INVALID_ARGUMENT,
         "(last>=0 && last<extent)"},
        {"one index on an empty lhs", empty, 1, byRows, one, QL_ERR_INVALID_ARGUMENT,
         "(lInfo.ndims()>0)"},
    };
    const qltest::Usage before = qltest::usage();
    for (const Case &c : cases) {
        ql_array out = nullptr;
        EXPECT_EQ(c.code, ql_assign_gen(&out, c.lhs, c.ndims, c.records, c.rhs)) << c.name;
        EXPECT_EQ(out, nullptr) << c.name;
        const std::string text = lastError();
        EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
    }
    // A size mismatch found after the written copy was made releases it.
    Handle second;
    // The second holder forces the call to copy lhs before writing, so the failure below happens
    // with a buffer already made that has to be given back.
    ASSERT_EQ(QL_SUCCESS, ql_retain_array(second.out(), lhs));
    const qltest::Usage shared = qltest::usage();
    // The region is rows 0 and 2 by all 3 columns, so 2 x 3. This right side has the same 6
    // elements and passes the checks on type and number of dimensions, but its 3 x 2 shape does
    // not fit. It is created after the count was taken, hence the + 1 below.
    Handle wrong = hostArray<float>(sequence<float>(6), {3, 2});
    ql_array out = nullptr;
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_assign_gen(&out, lhs, 2, byRows, wrong));
    EXPECT_NE(lastError().find("Size mismatch between input and output"), std::string::npos);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(shared.lockBuffers + 1, qltest::usage().lockBuffers) << "only rhs was added";
    EXPECT_EQ(before.lockBuffers, shared.lockBuffers) << "the retain adds no buffer";
}

// An index array that names a row twice: each element of that row is the
// element of one of the two source rows at its column (which one is not
// defined, and the row can mix them); every other row is written once.
TEST(AssignGen, APositionNamedTwiceHoldsOneOfItsWrites) {
    const std::vector<float> old = sequence<float>(12);
    Handle lhs = hostArray<float>(old, {4, 3});
    Handle rowIdx = hostArray<int>({1, 2, 1}, {3});
    const ql_index_t records[2] = {arrayIndexer(rowIdx), seqIndexer(kSpan)};
    std::vector<float> src(9);
    // The nine values are all different, so each element read back can be traced to the one source
    // element it came from.
    for (size_t i = 0; i < src.size(); i++) src[i] = 100.0f + float(i);
    Handle rhs = hostArray<float>(src, {3, 3});
    ql_array out = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_assign_gen(&out, lhs, 2, records, rhs)) << lastError();
    Handle result(out);
    const std::vector<float> got = readBack<float>(result);
    // A column starts at 4 * c in the result and at 3 * c in the source. For column 1, elements 4
    // and 7 keep their old values, element 6 holds src[4] = 104, and element 5, the row named
    // twice, holds either src[3] = 103 or src[5] = 105.
    for (size_t c = 0; c < 3; c++) {
        SCOPED_TRACE("column " + std::to_string(c));
        EXPECT_EQ(old[4 * c], got[4 * c]);
        EXPECT_EQ(old[4 * c + 3], got[4 * c + 3]);
        EXPECT_EQ(src[3 * c + 1], got[4 * c + 2]);
        const float twice = got[4 * c + 1];
        EXPECT_TRUE(twice == src[3 * c] || twice == src[3 * c + 2]) << twice;
    }
}

}  // namespace
}  // namespace apitest
