// Feature lists of the class interface: ql::features owns its list, copies
// and assignments take lists of their own that share the arrays, and getters
// return arrays that outlive the list.
#include "../cpp_test_util.hpp"

#include <functional>
#include <vector>

namespace {

using cpptest::values;

int dataRefs(const ql::array &a) {
    int n = -1;
    EXPECT_EQ(QL_SUCCESS, ql_get_data_ref_count(&n, a.get()));
    return n;
}

}  // namespace

TEST(CppFeatures, ListsCopiesAndGetters) {
    const ql::features none;
    EXPECT_EQ(0u, none.getNumFeatures());
    EXPECT_EQ(0, none.getX().elements());

    ql::array x1, x2;
    {
        ql::features five(5);
        EXPECT_EQ(5u, five.getNumFeatures());
        x1 = five.getX();
        x2 = five.getX();
        EXPECT_EQ(f32, x1.type());
        EXPECT_EQ(5, x1.elements());
        // Two getters give arrays of the same data: the list's, x1 and x2.
        EXPECT_EQ(3, dataRefs(x1));

        ql::features other;
        other = five;
        EXPECT_NE(five.get(), other.get());
        EXPECT_EQ(5u, other.getNumFeatures());
        // Both lists share their arrays.
        const ql::array s = other.getSize();
        EXPECT_EQ(3, dataRefs(s));
        // Assigning a list to itself keeps its record.
        const ql_features before = other.get();
        other = other;
        EXPECT_EQ(before, other.get());
        const ql::features copy(other);
        EXPECT_NE(other.get(), copy.get());
        EXPECT_EQ(5u, copy.getNumFeatures());
    }
    // The arrays outlive the lists.
    EXPECT_EQ(2, dataRefs(x1));
    EXPECT_EQ(5u, values<float>(x1).size());
    EXPECT_EQ(5u, values<float>(x2).size());
}

// An object whose handle the user released already through get() goes
// quietly, as ql::array does; a later object is unharmed.
TEST(CppFeatures, DestructorsOfObjectsReleasedThroughGetAreSilent) {
    const struct {
        const char *name;
        std::function<void()> run;
    } cases[] = {
        {"ql::features",
         [] {
             ql::features list(3);
             EXPECT_EQ(QL_SUCCESS, ql_release_features(list.get()));
         }},
        {"ql::array",
         [] {
             ql::array a(3, f32);
             EXPECT_EQ(QL_SUCCESS, ql_release_array(a.get()));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        c.run();
        EXPECT_EQ("", testing::internal::GetCapturedStderr());
    }
    const ql::features after(2);
    EXPECT_EQ(2u, after.getNumFeatures());
}
