// The version entry points and the sample operation.
#include "api_test_util.hpp"

#include <regex>

using namespace apitest;

namespace {

// Asks for the text with the second argument false, copies it into a std::string and only then
// frees the library's buffer, so callers never hold the freed pointer. A null text becomes an
// empty string.
std::string infoText() {
    char *text = nullptr;
    EXPECT_EQ(QL_SUCCESS, ql_info_string(&text, false));
    std::string out = text ? text : "";
    ql_free_host(text);
    return out;
}

}  // namespace

TEST(Version, NumbersOfTheBuildAreStable) {
    // Starting at -1 keeps a call that reports success but writes nothing from matching a version
    // number of 0.
    int major = -1, minor = -1, patch = -1;
    ASSERT_EQ(QL_SUCCESS, ql_get_version(&major, &minor, &patch));
    EXPECT_EQ(QL_VERSION_MAJOR, major);
    EXPECT_EQ(QL_VERSION_MINOR, minor);
    EXPECT_EQ(QL_VERSION_PATCH, patch);
    int again[3];
    ASSERT_EQ(QL_SUCCESS, ql_get_version(&again[0], &again[1], &again[2]));
    EXPECT_EQ(major, again[0]);
    EXPECT_EQ(minor, again[1]);
    EXPECT_EQ(patch, again[2]);
}

TEST(Version, RevisionIsSevenHexDigitsAndMatchesTheInfoText) {
    const char *revision = ql_get_revision();
    ASSERT_NE(nullptr, revision);
    // Both sides are const char pointers, so this compares addresses, not characters: a repeated
    // call has to hand back the same string.
    EXPECT_EQ(revision, ql_get_revision());
    const std::string text = revision;
    if (text != "unknown") {
        EXPECT_TRUE(std::regex_match(text, std::regex("[0-9a-f]{7}"))) << text;
    }

    int major, minor, patch;
    ql_get_version(&major, &minor, &patch);
    // For version 1.2.3 the banner is "Quelor v1.2.3 (", and the info text must start with it, at
    // position 0.
    const std::string banner = "Quelor v" + std::to_string(major) + "." + std::to_string(minor) +
                               "." + std::to_string(patch) + " (";
    const std::string info = infoText();
    EXPECT_EQ(0u, info.find(banner)) << info;
    // The revision is looked for as it was returned, so "unknown" has to appear here as well; the
    // newline pins it to the end of its line.
    EXPECT_NE(std::string::npos, info.find(", build " + text + ")\n")) << info;
}

template <typename T>
class SampleOperation : public ::testing::Test {};
using SampleTypes =
    ::testing::Types<float, CFloat, double, CDouble, Bool8, int, unsigned, unsigned char>;
TYPED_TEST_SUITE(SampleOperation, SampleTypes);

TYPED_TEST(SampleOperation, CopiesItsInputIntoAnArrayOfTheSameShape) {
    using T = TypeParam;
    // 24 values fill the 2 x 3 x 4 shape exactly.
    const std::vector<T> values = sequence<T>(24, 2);
    Handle in = hostArray(values, {2, 3, 4});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_example_function(out.out(), in, QL_SOMEENUM_ALL));
    ql_dtype type;
    ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, out));
    EXPECT_EQ(dtypeOf<T>(), type);
    EXPECT_EQ(dimsOf(in), dimsOf(out));
    EXPECT_EQ(values, readBack<T>(out));
}

TEST(SampleOperation, AnyParameterValueMakesNoDifference) {
    const std::vector<float> values = sequence<float>(40, 3);
    Handle in = hostArray(values, {20, 2});
    // The values go through a cast to the enum type, and each pass must return the input
    // unchanged.
    for (const int param : {0, 7, -3}) {
        SCOPED_TRACE(param);
        Handle out;
        ASSERT_EQ(QL_SUCCESS,
                  ql_example_function(out.out(), in, static_cast<ql_someenum_t>(param)));
        EXPECT_EQ(values, readBack<float>(out));
    }
}

TEST(SampleOperation, ReadsViewsScalarsAndEmptyArrays) {
    const std::vector<int> values = sequence<int>(50);
    Handle parent = hostArray(values, {5, 10});
    // Rows 1 to 3 of columns 0, 3, 6 and 9 make a 3 x 4 view. In the parent's 5-row columns it
    // starts at offset 1 with strides 1 and 3 * 5 = 15, so its last element is at 1 + 2 + 45 = 48.
    Handle view = viewOf<int>(parent, {{1, 3, 1}, {0, 9, 3}});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_example_function(out.out(), view, QL_SOMEENUM_ALL));
    EXPECT_EQ(gather(values, 1, {3, 4}, {1, 15}), readBack<int>(out));

    const unsigned char one = 9;
    Handle scalar = hostArray(std::vector<unsigned char>{one}, {1});
    ASSERT_EQ(QL_SUCCESS, ql_example_function(out.out(), scalar, QL_SOMEENUM_ALL));
    EXPECT_EQ(std::vector<unsigned char>{one}, readBack<unsigned char>(out));

    // Empty arrays launch nothing, however large their other extents.
    const std::vector<dim_t> empties[] = {{0, 4, 1, 1}, {1, dim_t(1) << 40, 0, 1}};
    for (const std::vector<dim_t> &none : empties) {
        SCOPED_TRACE(none[1]);
        Handle empty;
        // Created from extents alone, so the 2^40 extent needs no host buffer; the zero extent
        // makes the element count 0.
        ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), 4, none.data(), f32));
        ASSERT_EQ(QL_SUCCESS, ql_example_function(out.out(), empty, QL_SOMEENUM_ALL));
        // The result must keep the extents as given, not collapse them to zeros.
        EXPECT_EQ(none, dimsOf(out));
    }
}

TEST(SampleOperation, RefusesFourDimensionsAndFourTypes) {
    Handle four = hostArray(std::vector<float>(120, 1.0f), {2, 3, 4, 5});
    // Shared by every refused call below, so the null check at the end covers them all.
    ql_array out = nullptr;
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_example_function(&out, four, QL_SOMEENUM_ALL));
    EXPECT_NE(std::string::npos,
              lastError().find("Invalid argument at index 1\n"
                               "Expected: (dims.ndims()>=0 && dims.ndims()<=3)\n"));
    for (const ql_dtype type : {s64, u64, s16, u16}) {
        SCOPED_TRACE(type);
        // Two dimensions pass the limit tested above, which leaves the element type as the reason
        // for refusal.
        const dim_t dims[] = {2, 2};
        Handle a;
        ASSERT_EQ(QL_SUCCESS, ql_create_handle(a.out(), 2, dims, type));
        EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_example_function(&out, a, QL_SOMEENUM_ALL));
        EXPECT_NE(std::string::npos, lastError().find("Invalid type for argument 1\n"));
    }
    EXPECT_EQ(nullptr, out);
}
