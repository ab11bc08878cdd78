// The element-type dispatch of the function interface.
#include "../api/c/dispatch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace {

// Gives an element type a comparable name. The text of typeid is up to the implementation, so it
// is only compared with another result of nameOf.
template <typename T>
std::string nameOf() {
    return typeid(T).name();
}

// The dispatch calls the lambda with a tag object, and decltype recovers the element type the tag
// carries.
std::string dispatchedName(ql_dtype type) {
    return dispatchType(type, 2, [](auto tag) { return nameOf<typename decltype(tag)::type>(); });
}

// Only float and double are listed here, and 3 is the argument position a refusal should report.
// The result -1 means that nothing was thrown.
int typeErrorIndex(ql_dtype type) {
    try {
        dispatchType<TypeList<float, double>>(type, 3, [](auto) {});
    } catch (const common::TypeError &err) {
        return err.argIndex();
    }
    return -1;
}

}  // namespace

TEST(Dispatch, MapsEveryElementType) {
    const struct {
        ql_dtype type;
        std::string name;
    } cases[] = {
        {f32, nameOf<float>()},     {c32, nameOf<float2>()},
        {f64, nameOf<double>()},    {c64, nameOf<double2>()},
        {b8, nameOf<char>()},       {s32, nameOf<int>()},
        {u32, nameOf<unsigned>()},  {u8, nameOf<unsigned char>()},
        {s64, nameOf<long long>()}, {u64, nameOf<unsigned long long>()},
        {s16, nameOf<short>()},     {u16, nameOf<unsigned short>()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.name, dispatchedName(c.type)) << common::dtypeName(c.type);
}

TEST(Dispatch, RefusesUnknownAndUnlistedTypes) {
    EXPECT_THROW(dispatchedName(static_cast<ql_dtype>(12)), common::TypeError);
    EXPECT_THROW(dispatchedName(static_cast<ql_dtype>(-1)), common::TypeError);
    EXPECT_EQ(-1, typeErrorIndex(f64));
    // s32 is a known type that the list lacks, so it is refused like the unknown 40.
    EXPECT_EQ(3, typeErrorIndex(s32));
    EXPECT_EQ(3, typeErrorIndex(static_cast<ql_dtype>(40)));
}
