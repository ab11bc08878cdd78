// The entry points with two array outputs (ql_sort_index, ql_sort_by_key,
// ql_imin, ql_imax) write both or neither: a call that fails, in its own
// checks or in the backend once the outputs' placeholders exist (the
// dimension checks of the sorts), leaves both of the caller's places as they
// were and holds no memory afterwards. A device that runs out of memory half
// way is in test/cuda/two_output_memory_test.cpp.
#include "api/api_test_util.hpp"

#include <functional>
#include <string>
#include <vector>

using namespace apitest;

namespace {

// What a place held before the call; a call that writes it replaces it.
ql_array const kFirst = reinterpret_cast<ql_array>(0x1f1f0);
ql_array const kSecond = reinterpret_cast<ql_array>(0x2e2e0);

using TwoOutputs = std::function<ql_err(ql_array *, ql_array *)>;

struct FailingCall {
    const char *name;
    ql_err code;
    TwoOutputs call;
};

class TwoOutputEntries : public ::testing::Test {
  protected:
    const std::vector<float> values_ = {3, 1, 2, 5, 4, 0};
    Handle floats_ = hostArray(values_, {3, 2});
    Handle complex_ = hostArray(sequence<CFloat>(6), {3, 2});
    Handle column_ = hostArray(values_, {6});
    Handle empty_;

    void SetUp() override {
        const dim_t none[] = {0};
        ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty_.out(), 1, none, f32));
    }
};

TEST_F(TwoOutputEntries, AFailingCallLeavesBothOutputsAsTheyWere) {
    const FailingCall cases[] = {
        {"sort_index: no elements", QL_ERR_INVALID_SIZE,
         [&](ql_array *a, ql_array *b) { return ql_sort_index(a, b, empty_, 0, true); }},
        {"sort_index: complex input", QL_ERR_UNSUPPORTED_TYPE,
         [&](ql_array *a, ql_array *b) { return ql_sort_index(a, b, complex_, 0, true); }},
        {"sort_index: dimension 4", QL_ERR_NOT_SUPPORTED,
         [&](ql_array *a, ql_array *b) { return ql_sort_index(a, b, floats_, 4, true); }},
        {"sort_by_key: keys and values of other extents", QL_ERR_INVALID_SIZE,
         [&](ql_array *a, ql_array *b) { return ql_sort_by_key(a, b, floats_, column_, 0, true); }},
        {"sort_by_key: complex keys", QL_ERR_TYPE_MISMATCH,
         [&](ql_array *a, ql_array *b) {
             return ql_sort_by_key(a, b, complex_, floats_, 0, true);
         }},
        {"sort_by_key: dimension 4", QL_ERR_NOT_SUPPORTED,
         [&](ql_array *a, ql_array *b) {
             return ql_sort_by_key(a, b, floats_, complex_, 4, true);
         }},
        {"imin: dimension -1", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *a, ql_array *b) { return ql_imin(a, b, floats_, -1); }},
    };
    ASSERT_EQ(QL_SUCCESS, ql_device_gc());
    const qltest::Usage before = qltest::usage();
    for (const FailingCall &c : cases) {
        ql_array first = kFirst, second = kSecond;
        const ql_err code = c.call(&first, &second);
        const std::string text = lastError();
        EXPECT_EQ(c.code, code) << c.name << ": " << text;
        EXPECT_FALSE(text.empty()) << c.name;
        EXPECT_EQ(kFirst, first) << c.name;
        EXPECT_EQ(kSecond, second) << c.name;
        ASSERT_EQ(QL_SUCCESS, ql_device_gc());
        EXPECT_EQ(before, qltest::usage()) << c.name << ": nothing is held after the failure";
    }
}

TEST_F(TwoOutputEntries, BothPlacesAreCheckedBeforeAnyWork) {
    const std::vector<TwoOutputs> calls = {
        [&](ql_array *a, ql_array *b) { return ql_sort_index(a, b, floats_, 0, true); },
        [&](ql_array *a, ql_array *b) { return ql_sort_by_key(a, b, floats_, floats_, 0, true); },
        [&](ql_array *a, ql_array *b) { return ql_imin(a, b, floats_, 0); },
        [&](ql_array *a, ql_array *b) { return ql_imax(a, b, floats_, 1); },
    };
    for (size_t i = 0; i < calls.size(); i++) {
        SCOPED_TRACE("call " + std::to_string(i));
        ql_array first = kFirst, second = kSecond;
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, calls[i](nullptr, &second));
        EXPECT_NE(std::string::npos, lastError().find("Invalid argument at index 0\n"));
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, calls[i](&first, nullptr));
        EXPECT_NE(std::string::npos, lastError().find("Invalid argument at index 1\n"));
        // One place for both answers would lose one of the two new handles.
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, calls[i](&first, &first));
        EXPECT_NE(std::string::npos, lastError().find("Invalid argument at index 1\n"));
        EXPECT_EQ(kFirst, first);
        EXPECT_EQ(kSecond, second);

        // The same call with two places answers in both.
        Handle a, b;
        ASSERT_EQ(QL_SUCCESS, calls[i](a.out(), b.out())) << lastError();
        EXPECT_NE(nullptr, a.get());
        EXPECT_NE(nullptr, b.get());
    }
}

}  // namespace
