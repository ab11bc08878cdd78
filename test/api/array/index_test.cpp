// Indexer records, views by sequences, lookup and general indexing, against
// host references, in both libraries.
#include "index_test_util.hpp"

#include <climits>
#include <cstdint>
#include <limits>

namespace apitest {
namespace {

// Checks selection from arrays by four routes: indexer records, ql_index with sequences, ql_lookup
// with one index array, and ql_index_gen with a mix of both. The success tests copy host values to
// the device, list the positions each dimension should yield, and compare the result with host
// values gathered there or written out by hand. The refusal tests tie bad calls to error codes,
// and where the text matters they read lastError() right after the call it belongs to. Storage is
// column by column, so element (r, c) of a matrix with R rows sits at r + c*R, and the literal
// offsets rest on that. kSpan, with step 0 in exactly this form, selects a whole dimension.
const ql_seq kSpan{1, 1, 0};

// ---------------------------------------------------------------- records

TEST(IndexerRecords, SetFunctionsWriteOneRecordAndBothFlags) {
    // The records are read below as a plain array, set[1] and set[3], so this side and the library
    // have to agree on the size of one record.
    EXPECT_EQ(sizeof(ql_index_t), 32u);
    ql_seq s = ql_make_seq(-1, -1, 1);
    EXPECT_EQ(s.begin, -1);
    EXPECT_EQ(s.end, -1);
    EXPECT_EQ(s.step, 1);

    ql_index_t *set = nullptr;
    // ASSERT stops the test here, since the lines below read through set and a failed creation
    // could leave it null.
    ASSERT_EQ(QL_SUCCESS, ql_create_indexers(&set));
    ASSERT_NE(set, nullptr);
    // Begin 0, end 4, step 2, dimension 3, batch true. The dimension chooses the record, so all of
    // it lands in set[3] and the other records stay as they were.
    ASSERT_EQ(QL_SUCCESS, ql_set_seq_param_indexer(set, 0, 4, 2, 3, true));
    EXPECT_TRUE(set[3].is_sequence);
    EXPECT_TRUE(set[3].is_batch);
    EXPECT_EQ(set[3].target.sequence.end, 4);
    const ql_seq other{2, 3, 1};
    // Writing record 1 after record 3 lets the checks below tell a write to one record from a
    // write that spills into its neighbours.
    ASSERT_EQ(QL_SUCCESS, ql_set_seq_indexer(set, &other, 1, false));
    EXPECT_EQ(set[1].target.sequence.begin, 2);
    EXPECT_TRUE(set[3].is_batch);  // record 3 untouched

    Handle idx = hostArray<int>({0, 1}, {2});
    // Record 3 held a batch sequence until now. Both flags have to drop to false, or a reader of
    // the record would take the target for a sequence although an array handle has been stored in
    // it.
    ASSERT_EQ(QL_SUCCESS, ql_set_array_indexer(set, idx, 3));
    EXPECT_FALSE(set[3].is_sequence);
    EXPECT_FALSE(set[3].is_batch);
    EXPECT_EQ(set[3].target.array, idx.get());
    EXPECT_EQ(QL_SUCCESS, ql_release_indexers(set));
    EXPECT_EQ(2, elementsOf(idx));  // the record never owned it
    EXPECT_EQ(QL_SUCCESS, ql_release_indexers(nullptr));
}

TEST(IndexerRecords, BadArgumentsChangeNothing) {
    // Zeroed records have is_sequence false, so a refused sequence call that wrote its record all
    // the same would show up in the last loop of this test.
    ql_index_t set[4] = {};
    const ql_seq s{0, 1, 1};
    Handle idx = hostArray<int>({0}, {1});
    struct Case {
        const char *name;
        ql_err code;
        const char *expected;
    };
    // The calls run in order while this table is built, before the loop looks at any of them.
    // Their return codes are kept, but there is one current error text, which is why the loop
    // compares codes alone.
    const Case cases[] = {
        {"array: null set", ql_set_array_indexer(nullptr, idx, 0), "(indexer!=NULL)"},
        {"array: null idx", ql_set_array_indexer(set, nullptr, 0), "(idx!=NULL)"},
        {"array: dim 4", ql_set_array_indexer(set, idx, 4), "(dim>=0 && dim<=3)"},
        {"array: dim -1", ql_set_array_indexer(set, idx, -1), "(dim>=0 && dim<=3)"},
        {"seq: null set", ql_set_seq_indexer(nullptr, &s, 0, false), "(indexer!=NULL)"},
        {"seq: null seq", ql_set_seq_indexer(set, nullptr, 0, false), "(idx!=NULL)"},
        {"seq: dim 4", ql_set_seq_indexer(set, &s, 4, false), "(dim>=0 && dim<=3)"},
        {"param: null set", ql_set_seq_param_indexer(nullptr, 0, 1, 1, 0, false),
         "(indexer!=NULL)"},
        {"param: dim 4", ql_set_seq_param_indexer(set, 0, 1, 1, 4, false), "(dim>=0 && dim<=3)"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, c.code) << c.name;
    }
    // Each call left its own text; check the last one's argument position.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_set_seq_param_indexer(set, 0, 1, 1, 4, false));
    const std::string text = lastError();
    EXPECT_NE(text.find("(dim>=0 && dim<=3)"), std::string::npos) << text;
    // The dimension is the fifth parameter of ql_set_seq_param_indexer, position 4 when counted
    // from 0.
    EXPECT_NE(text.find("index 4"), std::string::npos) << text;
    for (const ql_index_t &r : set) EXPECT_FALSE(r.is_sequence);
}

// ---------------------------------------------------------------- ql_index

template <typename T>
class IndexTyped : public ::testing::Test {};
// Each TYPED_TEST below runs once per type in AllHostTypes. Some of them also derive the dimension
// under test from the type, so removing a type from the list can drop a dimension from the
// coverage.
TYPED_TEST_SUITE(IndexTyped, AllHostTypes);

// Views and copies of a 6 x 5 x 2 array selected by sequences of every kind.
TYPED_TEST(IndexTyped, SequencesSelectTheHostReference) {
    using T = TypeParam;
    const HostArray<T> in = hostSequence<T>({6, 5, 2});
    Handle dev = deviceCopy(in);
    // seqs may hold fewer entries than the array has dimensions; the ones left out are taken at
    // position 0. view tells whether the result must share the input's buffer instead of owning a
    // copy.
    struct Case {
        const char *name;
        std::vector<ql_seq> seqs;
        bool view;
    };
    // The expected sharing turns on dimension 0: stepping by 1 there, or spanning it, gives a view
    // even when the columns are stepped, while a row step of 2, -1 or -2 gives a copy. Negative
    // bounds count from the end, so {-1, 0, -2} on 6 rows means rows 5, 3, 1; the end, 0, is not
    // hit exactly and is left out.
    const Case cases[] = {
        {"rows 2..5, all columns", {{2, 5, 1}, kSpan}, true},
        {"every second row", {{0, 5, 2}, kSpan}, false},
        {"every second column", {kSpan, {0, 4, 2}}, true},
        {"last two rows counted from the end", {{-2, -1, 1}, kSpan, kSpan}, true},
        {"rows backwards", {{4, 0, -1}, {1, 3, 1}}, false},
        {"backwards from the end", {{-1, 0, -2}, kSpan, {1, 1, 1}}, false},
        {"one element of three dimensions", {{3, 3, 1}, {2, 2, 1}, {1, 1, 1}}, true},
        {"four sequences", {kSpan, {1, 4, 3}, kSpan, kSpan}, true},
    };
    for (const Case &c : cases) {
        // Declared inside the loop so that the result of one case is released before the next. A
        // view kept alive from an earlier case would hold a reference to dev and upset the sharing
        // check below.
        Handle out;
        ASSERT_EQ(QL_SUCCESS,
                  ql_index(out.out(), dev, static_cast<unsigned>(c.seqs.size()), c.seqs.data()))
            << c.name << ": " << lastError();
        // Each dimension starts at position 0 alone, and the loop replaces the entries that have a
        // sequence. For "rows 2..5, all columns" this leaves dimension 2 at 0, so the expected
        // result is 4 x 5 and not 4 x 5 x 2.
        std::array<Positions, 4> pos{Positions{0}, Positions{0}, Positions{0}, Positions{0}};
        for (size_t d = 0; d < c.seqs.size(); d++) pos[d] = seqPositions(c.seqs[d], in.dims[d]);
        expectArray(hostGather(in, pos), out, c.name);
        // A view holds a second reference to the buffer of dev, which lifts the count above 1; a
        // copy leaves dev as the sole holder.
        EXPECT_EQ(c.view, refCount(dev) > 1) << c.name << ": view shares the buffer";
    }
}

// A view of a view with steps in dimensions 0 and 1 composes the steps.
TYPED_TEST(IndexTyped, ViewOfAViewWithSteps) {
    using T = TypeParam;
    const HostArray<T> in = hostSequence<T>({7, 9});
    Handle dev = deviceCopy(in);
    // Rows 1 to 6 and columns 0, 2, 4, 6, 8. Neighbouring columns of the view lie two input
    // columns of 7 elements apart, hence the stride of 14.
    const ql_seq first[] = {{1, 6, 1}, {0, 8, 2}};  // 6 x 5 view, column stride 14
    Handle view;
    ASSERT_EQ(QL_SUCCESS, ql_index(view.out(), dev, 2, first));
    // Positions here are those of the view. Its rows 1, 3, 5 are input rows 2, 4, 6 because of the
    // offset 1, and its columns 1 and 4 are input columns 2 and 8 because of the step 2. Dropping
    // the first offset or the first step would pick other elements.
    const ql_seq second[] = {{1, 5, 2}, {1, 4, 3}};  // rows 2, 4, 6; columns 2, 8
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_index(out.out(), view, 2, second)) << lastError();
    expectArray(hostGather(in, {Positions{2, 4, 6}, Positions{2, 8}, Positions{0}, Positions{0}}),
                out, "view of view");
}

TEST(Index, OneSequenceSelectsInStorageOrder) {
    const HostArray<float> in = hostSequence<float>({3, 4});
    Handle dev = deviceCopy(in);
    // With a single sequence the bounds refer to all 12 elements and not to the 3 rows, so -1
    // resolves to offset 11.
    const ql_seq last{-1, -1, 1};
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_index(out.out(), dev, 1, &last));
    EXPECT_EQ((std::vector<float>{in.values[11]}), readBack<float>(out));
    // Offsets 5 to 8 run from the last row of column 1 through the whole of column 2, so the
    // selection crosses a column border and still comes back as one column of 4.
    const ql_seq middle{5, 8, 1};
    ASSERT_EQ(QL_SUCCESS, ql_index(out.out(), dev, 1, &middle));
    EXPECT_EQ((std::vector<dim_t>{4, 1, 1, 1}), dimsOf(out));
    EXPECT_EQ(std::vector<float>(in.values.begin() + 5, in.values.begin() + 9),
              readBack<float>(out));
}

TEST(Index, RefusedSequencesAndCounts) {
    Handle dev = hostArray<float>(sequence<float>(20), {4, 5});
    Handle empty;
    const dim_t zero = 0;
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), 1, &zero, f32));
    Handle emptyLast;
    // Three ordinary extents followed by a 0: the array has no elements, though sequences on its
    // first three dimensions are valid in themselves.
    const dim_t emptyDims[4] = {2, 1, 257, 0};
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(emptyLast.out(), 4, emptyDims, f32));
    // ndims is kept apart from seqs.size() so that a case can pass a count of 0 while seqs still
    // points at a real sequence. in is a plain handle; the Handle objects above own the arrays and
    // outlive the table.
    struct Case {
        const char *name;
        ql_array in;
        std::vector<ql_seq> seqs;
        unsigned ndims;
        ql_err code;
        const char *text;
    };
    // The error code depends on how begin is written. With a begin of 0 or more, a bound past the
    // 4 rows gives QL_ERR_INVALID_SIZE. With a negative begin the resolved positions are checked
    // and give QL_ERR_INVALID_ARGUMENT: -9 becomes -5, before the start, while -1 becomes 3, which
    // is valid, so that the end 7 is what fails.
    const std::vector<Case> cases = {
        {"end past the dimension",
         dev,
         {{0, 4, 1}, kSpan},
         2,
         QL_ERR_INVALID_SIZE,
         "seq.end < parentDim"},
        {"begin past the dimension", dev, {{4, 4, 1}, kSpan}, 2, QL_ERR_INVALID_SIZE, "seq.begin"},
        {"resolved begin before the start",
         dev,
         {{-9, 2, 1}, kSpan},
         2,
         QL_ERR_INVALID_ARGUMENT,
         "(first>=0 && first<extent)"},
        {"resolved end past the end",
         dev,
         {{-1, 7, 1}, kSpan},
         2,
         QL_ERR_INVALID_ARGUMENT,
         "(last>=0 && last<extent)"},
        {"step 0 that is not the span",
         dev,
         {{0, 2, 0}, kSpan},
         2,
         QL_ERR_INVALID_ARGUMENT,
         "(seq.step!=0)"},
        {"no sequence", dev, {kSpan}, 0, QL_ERR_INVALID_ARGUMENT, "(ndims>0 && ndims<=4)"},
        {"five sequences",
         dev,
         {kSpan, kSpan, kSpan, kSpan, kSpan},
         5,
         QL_ERR_INVALID_ARGUMENT,
         "(ndims>0 && ndims<=4)"},
        {"one sequence on an empty array",
         empty,
         {kSpan},
         1,
         QL_ERR_INVALID_ARGUMENT,
         "(iDims.ndims()>0)"},
        // Dimensions after the last sequence take position 0, which an
        // extent of 0 does not have.
        {"two sequences before an extent 0",
         emptyLast,
         {{0, 1, 1}, kSpan},
         2,
         QL_ERR_INVALID_SIZE,
         "Index out of range"},
        {"three sequences before an extent 0",
         emptyLast,
         {{0, 1, 1}, kSpan, {3, 3, 1}},
         3,
         QL_ERR_INVALID_SIZE,
         "Index out of range"},
    };
    for (const Case &c : cases) {
        // Reset for each case, so that the null check proves this very call left the output alone.
        ql_array out = nullptr;
        EXPECT_EQ(c.code, ql_index(&out, c.in, c.ndims, c.seqs.data())) << c.name;
        EXPECT_EQ(out, nullptr) << c.name;
        const std::string text = lastError();
        EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
    }
}

// A step beyond every extent selects one element, by a view or by the walk
// of general indexing.
TEST(Index, StepsBeyondEveryExtentSelectOneElement) {
    const std::vector<float> values = sequence<float>(20);
    Handle dev = hostArray<float>(values, {4, 5});
    // Position (1, 3).
    const std::vector<float> want{values[13]};
    // 1e19 is above the largest signed 64-bit integer, about 9.2e18, and 1e300 and infinity are
    // far above it, so none of these steps can be converted to such an integer. The position count
    // has to come out as 1 without relying on that conversion.
    for (double step : {1e300, 1e19, double(INFINITY)}) {
        SCOPED_TRACE(step);
        // The first sequence goes up from 1 and the second goes down from 3. In both, one step
        // already passes the end, so the begin alone is selected.
        const ql_seq seqs[2] = {{1, 3, step}, {3, 1, -step}};
        Handle view;
        ASSERT_EQ(QL_SUCCESS, ql_index(view.out(), dev, 2, seqs)) << lastError();
        EXPECT_EQ(want, readBack<float>(view));
        Handle idx = hostArray<int>({3}, {1});
        // The index array in dimension 1 forces the general walk, which meets the huge step in
        // dimension 0. Both roads must arrive at element (1, 3).
        const ql_index_t records[2] = {seqIndexer(seqs[0]), arrayIndexer(idx)};
        Handle gathered;
        ASSERT_EQ(QL_SUCCESS, ql_index_gen(gathered.out(), dev, 2, records)) << lastError();
        EXPECT_EQ(want, readBack<float>(gathered));
    }
}

// ---------------------------------------------------------------- ql_lookup

template <typename I>
Handle indexArray(const std::vector<double> &values) {
    std::vector<I> typed;
    for (double v : values) typed.push_back(static_cast<I>(v));
    return hostArray<I>(typed, {static_cast<dim_t>(typed.size())});
}

// Each element type gathered along one dimension of a four-dimensional
// input (the dimension varies with the type, so all four are met).
TYPED_TEST(IndexTyped, LookupAlongADimension) {
    using T = TypeParam;
    const HostArray<T> in = hostSequence<T>({5, 4, 3, 2}, 3);
    Handle dev = deviceCopy(in);
    // The type's number modulo 4 picks the dimension, so a failure for one type may be a fault of
    // its dimension and not of the type; the label passed to expectArray names the dimension.
    const unsigned dim = static_cast<unsigned>(dtypeOf<T>()) % 4;
    // Holds repeats, a negative value and values past the end. An index i at or past extent n is
    // mirrored to n - 1 - i % n, and a negative one goes to (-i - 1) % n. With n = 5, 7 becomes 2
    // and -1 becomes 0.
    const std::vector<std::int64_t> values{1, 0, -1, 7, 2, 1};
    Handle idx = hostArray<int>(std::vector<int>(values.begin(), values.end()), {6});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_lookup(out.out(), dev, idx, dim)) << lastError();
    std::array<Positions, 4> pos;
    for (unsigned d = 0; d < 4; d++) pos[d] = allPositions(in.dims[d]);
    pos[dim] = foldedPositions(values, in.dims[dim]);
    expectArray(hostGather(in, pos), out, "dim " + std::to_string(dim));
}

TEST(Lookup, EveryIndexTypeConvertsItsValues) {
    const HostArray<float> in = hostSequence<float>({5, 3});
    Handle dev = deviceCopy(in);
    struct Case {
        const char *name;
        Handle idx;
        Positions rows;
    };
    // 2^32 + 3 has 3 in its low 32 bits. The 64-bit cases expect row 3, which shows that the index
    // is cut to 32 bits before it is folded; folding the full value would give another row.
    const std::uint64_t big = (std::uint64_t(1) << 32) + 3;
    std::vector<Case> cases;
    cases.push_back({"u8", indexArray<unsigned char>({4, 0, 9}), {4, 0, 0}});
    cases.push_back({"s16", indexArray<short>({-1, 2, 5}), {0, 2, 4}});
    cases.push_back({"u16", indexArray<unsigned short>({3, 6}), {3, 3}});
    // INT_MIN has no positive counterpart in int, so negating it during the fold would overflow.
    // The other two land on the far edge of 5 rows: -5 gives (5 - 1) % 5 = 4 and 10 gives 4 - 10 %
    // 5 = 4.
    cases.push_back({"s32", indexArray<int>({INT_MIN, -5, 10}), {foldIndex(INT_MIN, 5), 4, 4}});
    cases.push_back({"u32 2^32-1 is -1", indexArray<unsigned>({4294967295.0, 1}), {0, 1}});
    // The fraction is dropped before the fold. -0.7 therefore becomes 0 and -1.2 becomes -1, which
    // folds to 0, while 7.5 becomes 7 and folds to 2.
    cases.push_back({"f32 toward zero", indexArray<float>({2.9, -0.7, -1.2, 7.5}), {2, 0, 0, 2}});
    cases.push_back({"f64 toward zero", indexArray<double>({2.7, 0}), {2, 0}});
    cases.push_back(
        {"s64 low 32 bits", hostArray<long long>({static_cast<long long>(big), -6}, {2}), {3, 0}});
    cases.push_back({"u64 low 32 bits", hostArray<unsigned long long>({big, 4}, {2}), {3, 4}});
    for (Case &c : cases) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_lookup(out.out(), dev, c.idx, 0)) << c.name << ": " << lastError();
        expectArray(hostGather(in, {c.rows, allPositions(3), Positions{0}, Positions{0}}), out,
                    c.name);
    }
}

TEST(Lookup, ColumnsViewsAndEmptyResults) {
    const HostArray<int> column = hostSequence<int>({50});
    Handle dev = deviceCopy(column);
    // A dense column along dimension 0.
    Handle idx = hostArray<int>({49, 0, -1, 57}, {4});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_lookup(out.out(), dev, idx, 0));
    expectArray(
        hostGather(column, {Positions{49, 0, 0, 42}, Positions{0}, Positions{0}, Positions{0}}),
        out, "column");
    // Along dimension 1 every column repeats the input.
    ASSERT_EQ(QL_SUCCESS, ql_lookup(out.out(), dev, idx, 1));
    EXPECT_EQ((std::vector<dim_t>{50, 4, 1, 1}), dimsOf(out));

    // An index array that is a view of elements 2..5 of a longer vector, and
    // a row of a matrix (strided), read the values they show.
    Handle longer = hostArray<int>({9, 9, 3, 1, 4, 1, 9}, {7});
    // The view shows 3, 1, 4, 1. The 9s around them would appear as a wrong element if the view's
    // offset or length were ignored.
    const ql_seq part{2, 5, 1};
    Handle view;
    ASSERT_EQ(QL_SUCCESS, ql_index(view.out(), longer, 1, &part));
    ASSERT_EQ(QL_SUCCESS, ql_lookup(out.out(), dev, view, 0));
    EXPECT_EQ(
        (std::vector<int>{column.values[3], column.values[1], column.values[4], column.values[1]}),
        readBack<int>(out));
    Handle matrix = hostArray<int>({7, 0, 8, 1, 9, 2}, {2, 3});  // row 1 is 0, 1, 2
    // Row 1 of a matrix with 2 rows has its elements 2 apart in memory. Reading them as if they
    // were adjacent would give 0, 8, 1 instead of 0, 1, 2.
    Handle row = viewOf<int>(matrix, {{1, 1, 1}, kSpan});
    ASSERT_EQ(QL_SUCCESS, ql_lookup(out.out(), dev, row, 0));
    EXPECT_EQ((std::vector<int>{column.values[0], column.values[1], column.values[2]}),
              readBack<int>(out));

    // No index values: an empty result.
    Handle none;
    const dim_t zero = 0;
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(none.out(), 1, &zero, s32));
    ASSERT_EQ(QL_SUCCESS, ql_lookup(out.out(), dev, none, 0));
    EXPECT_EQ(0, elementsOf(out));
}

// Long index vectors gather into a dense column in runs of many elements:
// lengths around a run's end and past several, indices folded from both
// sides, all inside the table, or inside but for one just past either end;
// from a table of consecutive elements and from every third element of a
// longer vector (an offset, then a stride too), through an index view that
// starts past its buffer's first element.
TEST(Lookup, LongColumnsFoldEveryIndex) {
    const std::vector<float> longer = sequence<float>(160);
    Handle whole = hostArray<float>(longer, {160});
    Handle dense = viewOf<float>(whole, {{10, 59, 1}});   // 50 elements, 10 + k
    Handle thirds = viewOf<float>(whole, {{7, 154, 3}});  // 50 elements, 7 + 3 k
    // 37 shares no factor with 170 or 50, so a long enough vector meets every value of the period
    // in a scattered order. "folded" covers -60 to 109, beyond both ends of the 50 elements; the
    // others stay within 0 to 49 except for the value odd.
    struct Pattern {
        const char *name;
        int first, period, odd;  // value i: first + (37 i) % period, but odd at 1500
    };
    const std::vector<Pattern> patterns = {{"folded", -60, 170, -60},
                                           {"inside", 0, 50, 0},
                                           {"one at 50", 0, 50, 50},
                                           {"one at -1", 0, 50, -1}};
    for (const Pattern &p : patterns)
        for (const dim_t n : {dim_t(1), dim_t(1023), dim_t(1024), dim_t(1025), dim_t(5000)}) {
            // Three extra values stand before the part that is used. The view below skips them, so
            // an offset lost on the way would shift the whole result.
            std::vector<int> values(size_t(n) + 3);
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = p.first + int((i * 37) % size_t(p.period));
            // Of the lengths listed, 5000 alone is long enough to have an element 1500; it becomes
            // element 1497 of the view. A gather that decides on folding from the first values of
            // a vector would miss it.
            if (values.size() > 1500) values[1500] = p.odd;
            Handle all = hostArray<int>(values, {dim_t(values.size())});
            // Elements 3 to n + 2, both included, which makes n indices.
            Handle idx = viewOf<int>(all, {{3, double(n + 2), 1}});
            for (const bool strided : {false, true}) {
                Handle out;
                ASSERT_EQ(QL_SUCCESS, ql_lookup(out.out(), strided ? thirds : dense, idx, 0));
                std::vector<float> want(static_cast<size_t>(n));
                for (size_t i = 0; i < want.size(); ++i) {
                    // The host reference folds first and then applies the table's own offset and
                    // step. For the odd value 50 this gives k = 49, so element 59 of the longer
                    // vector through the dense table and element 154 through the strided one.
                    const dim_t k = foldIndex(values[i + 3], 50);
                    want[i] = longer[size_t(strided ? 7 + 3 * k : 10 + k)];
                }
                EXPECT_EQ(want, readBack<float>(out))
                    << p.name << ", " << n << (strided ? " strided" : " dense");
            }
        }
}

TEST(Lookup, RefusedArguments) {
    Handle dev = hostArray<float>(sequence<float>(6), {2, 3});
    Handle idx = hostArray<int>({0}, {1});
    Handle matrixIdx = hostArray<int>(sequence<int>(6), {2, 3});
    Handle b8Idx = hostArray<Bool8>({Bool8{1}}, {1});
    Handle c32Idx = hostArray<CFloat>({CFloat{1, 0}}, {1});
    Handle c64Idx = hostArray<CDouble>({CDouble{1, 0}}, {1});
    Handle empty;
    const dim_t emptyDims[] = {0, 3};
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), 2, emptyDims, f32));
    struct Case {
        const char *name;
        ql_err code;
        const char *text;
    };
    ql_array out = nullptr;
    // All calls share out and run while the table is built. It has to be null still after the last
    // one, so no refused call may have stored a handle in it.
    const Case cases[] = {
        {"dim 4 before anything", ql_lookup(&out, nullptr, nullptr, 4), "(dim>=0 && dim<=3)"},
        {"matrix of indices", ql_lookup(&out, dev, matrixIdx, 0),
         "idxInfo.isVector() || idxInfo.isScalar()"},
        {"c32 indices", ql_lookup(&out, dev, c32Idx, 0), "(idxType!=c32)"},
        {"c64 indices", ql_lookup(&out, dev, c64Idx, 0), "(idxType!=c64)"},
        {"b8 indices", ql_lookup(&out, dev, b8Idx, 0), "(idxType!=b8)"},
        {"positions along an empty dimension", ql_lookup(&out, empty, idx, 0),
         "Index out of range"},
    };
    for (const Case &c : cases) {
        EXPECT_NE(QL_SUCCESS, c.code) << c.name;
        (void)lastError();
    }
    EXPECT_EQ(out, nullptr);
    // The table has overwritten the error text of this call, so it is made again to read its own.
    // Together with the call on the empty array below, it also pins down the exact code, where the
    // loop asks only for a failure.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_lookup(&out, dev, b8Idx, 0));
    EXPECT_NE(lastError().find("(idxType!=b8)"), std::string::npos);
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_lookup(&out, empty, idx, 0));
}

// ---------------------------------------------------------------- ql_index_gen

// Sequences and index arrays mixed over the four dimensions of a view of a
// view, for every element type.
TYPED_TEST(IndexTyped, GeneralIndexingMixesSequencesAndArrays) {
    using T = TypeParam;
    const HostArray<T> in = hostSequence<T>({6, 5, 4, 3}, 1);
    Handle dev = deviceCopy(in);
    // A view with a step in dimension 2: its strides are not its buffer's.
    const ql_seq outer[] = {kSpan, kSpan, {0, 3, 2}, kSpan};
    Handle view;
    ASSERT_EQ(QL_SUCCESS, ql_index(view.out(), dev, 4, outer));
    const int rotation = static_cast<int>(dtypeOf<T>()) % 4;
    Handle idx = hostArray<int>({2, -1, 0, 2, 7}, {5});
    const std::vector<std::int64_t> idxValues{2, -1, 0, 2, 7};
    const ql_seq seqs[4] = {{-1, 1, -2}, {1, 4, 3}, {1, 1, 1}, {0, 2, 1}};
    const dim_t viewDims[4] = {6, 5, 2, 3};
    std::vector<ql_index_t> records;
    std::array<Positions, 4> viewPos;
    for (int d = 0; d < 4; d++) {
        // Index arrays go to dimensions 0 and 2 or to 1 and 3, depending on the element type, and
        // sequences to the other two. In either layout one array and one sequence act on the first
        // two dimensions.
        if (d == rotation || d == (rotation + 2) % 4) {
            // The same index array serves two dimensions but folds by each one's own extent: 7
            // becomes 4 in dimension 0 with extent 6, and 0 in dimension 2 with extent 2. The
            // records only refer to idx, so it has to stay alive until the call is done.
            records.push_back(arrayIndexer(idx));
            viewPos[d] = foldedPositions(idxValues, viewDims[d]);
        } else {
            records.push_back(seqIndexer(seqs[d]));
            viewPos[d] = seqPositions(seqs[d], viewDims[d]);
        }
    }
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_index_gen(out.out(), view, 4, records.data())) << lastError();
    // View position p along dimension 2 is input position 2p.
    for (dim_t &p : viewPos[2]) p *= 2;
    expectArray(hostGather(in, viewPos), out, "rotation " + std::to_string(rotation));
}

TEST(IndexGen, IndexTypesShapesAndRoads) {
    const HostArray<float> in = hostSequence<float>({4, 5, 6});
    Handle dev = deviceCopy(in);
    // Every index type, with a sequence in dimension 0.
    const std::vector<std::pair<const char *, Handle>> idxs = [] {
        std::vector<std::pair<const char *, Handle>> v;
        v.emplace_back("u8", indexArray<unsigned char>({4, 0}));
        v.emplace_back("s16", indexArray<short>({4, 0}));
        v.emplace_back("u16", indexArray<unsigned short>({4, 0}));
        v.emplace_back("s32", indexArray<int>({4, 0}));
        v.emplace_back("u32", indexArray<unsigned>({4, 0}));
        // The fractions differ from the integer cases on purpose: 4.9 and 0.2 here, 4.5 and -0.5
        // for f64, must all be cut toward zero to give the same columns 4 and 0.
        v.emplace_back("f32", indexArray<float>({4.9, 0.2}));
        v.emplace_back("f64", indexArray<double>({4.5, -0.5}));
        v.emplace_back("s64", indexArray<long long>({4, 0}));
        v.emplace_back("u64", indexArray<unsigned long long>({4, 0}));
        return v;
    }();
    for (const auto &entry : idxs) {
        const ql_index_t records[2] = {seqIndexer({1, 3, 1}), arrayIndexer(entry.second)};
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_index_gen(out.out(), dev, 2, records)) << entry.first;
        // ndims 2 with an index array keeps dimension 2 whole.
        expectArray(
            hostGather(in, {Positions{1, 2, 3}, Positions{4, 0}, allPositions(6), Positions{0}}),
            out, entry.first);
    }
    // One index array on a 3-D array selects in storage order.
    Handle linearIdx = hostArray<int>({5, 0, 119, 120}, {2, 2});
    const ql_index_t one = arrayIndexer(linearIdx);
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_index_gen(out.out(), dev, 1, &one));
    EXPECT_EQ((std::vector<dim_t>{4, 1, 1, 1}), dimsOf(out));
    EXPECT_EQ((std::vector<float>{in.values[5], in.values[0], in.values[119], in.values[119]}),
              readBack<float>(out));
    // Sequences only: the view of ql_index, dimension 2 at position 0.
    const ql_index_t seqsOnly[2] = {seqIndexer({0, 1, 1}), seqIndexer(kSpan)};
    ASSERT_EQ(QL_SUCCESS, ql_index_gen(out.out(), dev, 2, seqsOnly));
    EXPECT_EQ((std::vector<dim_t>{2, 5, 1, 1}), dimsOf(out));
    EXPECT_GT(refCount(dev), 1);
}

// One indexer, an index array or a sequence, indexes a matrix as one column
// in storage order, not by rows.
TEST(IndexGen, OneIndexerIndexesAMatrixAsOneColumn) {
    // The 3 x 3 matrix of rows {1, 2, 3}, {4, 5, 6}, {7, 8, 9}.
    Handle matrix = hostArray<float>({1, 4, 7, 2, 5, 8, 3, 6, 9}, {3, 3});
    Handle one = hostArray<int>({1}, {1});
    // Index 1 in storage order is the 4 below the 1. Reading along rows would give 2, and treating
    // the index as a row number would give three elements.
    const ql_index_t byArray = arrayIndexer(one);
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_index_gen(out.out(), matrix, 1, &byArray)) << lastError();
    EXPECT_EQ((std::vector<dim_t>{1, 1, 1, 1}), dimsOf(out));
    EXPECT_EQ((std::vector<float>{4}), readBack<float>(out));
    // Offsets 1 to 3 pass from the end of the first column into the second, so 4 and 7 are
    // followed by 2.
    const ql_index_t bySeq = seqIndexer({1, 3, 1});
    ASSERT_EQ(QL_SUCCESS, ql_index_gen(out.out(), matrix, 1, &bySeq)) << lastError();
    EXPECT_EQ((std::vector<dim_t>{3, 1, 1, 1}), dimsOf(out));
    EXPECT_EQ((std::vector<float>{4, 7, 2}), readBack<float>(out));
}

// More slices along dimension 3 than a grid holds blocks along y.
TEST(IndexGen, ManySlicesAlongTheLastDimension) {
    const HostArray<short> in = hostSequence<short>({2, 1, 1, 70000});
    Handle dev = deviceCopy(in);
    // Swaps the two rows, so each of the 70000 slices has to be gathered by itself and a slice
    // that was skipped or repeated changes the result.
    Handle idx = hostArray<int>({1, 0}, {2});
    const ql_index_t records[4] = {arrayIndexer(idx), seqIndexer(kSpan), seqIndexer(kSpan),
                                   seqIndexer(kSpan)};
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_index_gen(out.out(), dev, 4, records)) << lastError();
    expectArray(hostGather(in, {Positions{1, 0}, Positions{0}, Positions{0}, allPositions(70000)}),
                out, "70000 slices");
    // Slice 69999 starts at offset 2 * 69999 = 139998, which is where the two expected values at
    // the front come from; the second index shows that slice 0 is still reached.
    Handle positions = hostArray<int>({69999, 0}, {2});
    ASSERT_EQ(QL_SUCCESS, ql_lookup(out.out(), dev, positions, 3)) << lastError();
    EXPECT_EQ(
        (std::vector<short>{in.values[139998], in.values[139999], in.values[0], in.values[1]}),
        readBack<short>(out));
}

TEST(IndexGen, RefusedArguments) {
    Handle dev = hostArray<float>(sequence<float>(20), {4, 5});
    Handle idx = hostArray<int>({0, 1}, {2});
    Handle b8Idx = hostArray<Bool8>({Bool8{1}}, {1});
    Handle c32Idx = hostArray<CFloat>({CFloat{1, 0}}, {1});
    Handle empty;
    const dim_t emptyDims[] = {0, 5};
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), 2, emptyDims, f32));
    const ql_index_t withArray[2] = {seqIndexer(kSpan), arrayIndexer(idx)};
    const ql_index_t withB8[2] = {seqIndexer(kSpan), arrayIndexer(b8Idx)};
    const ql_index_t withC32[2] = {arrayIndexer(c32Idx), seqIndexer(kSpan)};
    const ql_index_t badSeq[2] = {seqIndexer({-6, 1, 1}), arrayIndexer(idx)};
    // Holds five real records, so the count of 5 is refused for being above 4 while the pointer
    // stays valid for all of them.
    const ql_index_t five[5] = {withArray[0], withArray[1], withArray[0], withArray[0],
                                withArray[0]};
    struct Case {
        const char *name;
        ql_array in;
        dim_t ndims;
        const ql_index_t *records;
        ql_err code;
        const char *text;
    };
    // In badSeq, -6 on 4 rows resolves to -2 and is refused although the other record is valid.
    // withArray + 1 passes the index array record alone. The texts are matched character by
    // character, down to the blank before the bracket in the b8 case.
    const Case cases[] = {
        {"no indexer", dev, 0, withArray, QL_ERR_INVALID_ARGUMENT, "(ndims>0)"},
        {"five indexers", dev, 5, five, QL_ERR_INVALID_ARGUMENT, "(ndims<=4)"},
        {"null records", dev, 2, nullptr, QL_ERR_INVALID_ARGUMENT, "(indexs!=NULL)"},
        {"b8 index array", dev, 2, withB8, QL_ERR_INVALID_ARGUMENT, "(idxType!=b8 )"},
        {"c32 index array", dev, 2, withC32, QL_ERR_INVALID_ARGUMENT, "(idxType!=c32)"},
        {"empty input, one indexer", empty, 1, withArray + 1, QL_ERR_INVALID_ARGUMENT,
         "(iDims.ndims()>0)"},
        {"empty input, two indexers", empty, 2, withArray, QL_ERR_INVALID_ARGUMENT,
         "(iDims.ndims()>0)"},
        {"resolved sequence before the start", dev, 2, badSeq, QL_ERR_INVALID_ARGUMENT,
         "(first>=0 && first<extent)"},
    };
    for (const Case &c : cases) {
        // Starts at null for each case, so a handle left behind by a refused call cannot go
        // unnoticed.
        ql_array out = nullptr;
        EXPECT_EQ(c.code, ql_index_gen(&out, c.in, c.ndims, c.records)) << c.name;
        EXPECT_EQ(out, nullptr) << c.name;
        const std::string text = lastError();
        EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
    }
}

}  // namespace
}  // namespace apitest
