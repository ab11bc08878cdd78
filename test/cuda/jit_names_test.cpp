// The per-type texts of the JIT, the device function names and the hash of
// kernel-name texts.
#include <cast.hpp>
#include <jit/kernel_text.hpp>
#include <jit/types.hpp>
#include <types.hpp>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The four texts one element type has in the JIT: its letter in both cases, its mangled parameter
// code and its IR type. The same struct holds computed and expected values, so a table row can
// pair them.
struct TypeRow {
    std::string upper, lower, mangled, ir;
};

template <typename T>
TypeRow row() {
    return {cuda::typeLetter<T>(true), cuda::typeLetter<T>(false), cuda::mangledTypeName<T>(),
            cuda::irTypeName<T>()};
}

TEST(JitTypeTexts, TableOfTheTwelveTypes) {
    using namespace cuda;
    // The IR type alone can't identify an element type: char and uchar are both i8, int and uint
    // both i32, because LLVM integers carry no sign. The letter and the mangled code keep such
    // pairs apart.
    const std::pair<TypeRow, TypeRow> rows[] = {
        {row<char>(), {"J", "j", "c", "i8"}},
        {row<uchar>(), {"V", "v", "h", "i8"}},
        {row<short>(), {"P", "p", "s", "i16"}},
        {row<ushort>(), {"Q", "q", "t", "i16"}},
        {row<int>(), {"I", "i", "i", "i32"}},
        {row<uint>(), {"U", "u", "j", "i32"}},
        {row<float>(), {"S", "s", "f", "float"}},
        {row<double>(), {"D", "d", "d", "double"}},
        {row<cdouble>(), {"Z", "z", "7double2", "<2 x double>"}},
        {row<cfloat>(), {"C", "c", "6float2", "<2 x float>"}},
        {row<intl>(), {"X", "x", "x", "i64"}},
        {row<uintl>(), {"Y", "y", "y", "i64"}},
    };
    std::set<std::string> letters;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.second.upper);
        EXPECT_EQ(r.first.upper, r.second.upper);
        EXPECT_EQ(r.first.lower, r.second.lower);
        EXPECT_EQ(r.first.mangled, r.second.mangled);
        EXPECT_EQ(r.first.ir, r.second.ir);
        letters.insert(r.first.upper);
        letters.insert(r.first.lower);
    }
    EXPECT_EQ(letters.size(), 24u);  // a buffer and a constant never share a tag
}

TEST(JitFunctionNames, WorkedExamples) {
    using namespace cuda;
    // The number after _Z is the length of the name that follows: ___add has six characters. Then
    // comes one code per operand, so two floats give ff.
    EXPECT_EQ(binaryFuncName<float>("___add"), "@_Z6___addff");
    EXPECT_EQ(binaryFuncName<ushort>("___lt"), "@_Z5___lttt");
    // A struct type is mangled with its own length, as in 6float2, and its repetition shortens to
    // S_, whereas one-letter built-in codes are repeated in full.
    EXPECT_EQ(binaryFuncName<cfloat>("___add"), "@_Z6___add6float2S_");
    EXPECT_EQ(binaryFuncName<cdouble>("___min"), "@_Z6___min7double2S_");
    EXPECT_EQ(binaryFuncName<int>("___bitshiftl"), "@_Z12___bitshiftlii");
    EXPECT_EQ(unaryFuncName<double>("___sin"), "@_Z6___sind");
    EXPECT_EQ(unaryFuncName<cdouble>("___conj"), "@_Z7___conj7double2");
    EXPECT_EQ(unaryFuncName<uchar>("___mkJ"), "@_Z6___mkJh");
    EXPECT_EQ(unaryFuncName<float>("___sigmoid"), "@_Z10___sigmoidf");
}

TEST(JitFunctionNames, CastNamesUseTheTargetLetterAndTheSourceMangling) {
    using namespace cuda;
    // The S in ___mkS stands for the target, float, and the trailing c for the source, char. The
    // extra parentheses keep the comma between the template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ((castOpName<float, char>()), "@_Z6___mkSc");
    EXPECT_EQ((castOpName<double, uint>()), "@_Z6___mkDj");
    EXPECT_EQ((castOpName<cfloat, cdouble>()), "@_Z6___mkC7double2");
    EXPECT_EQ((castOpName<cdouble, cfloat>()), "@_Z6___mkZ6float2");
    EXPECT_EQ((castOpName<short, intl>()), "@_Z6___mkPx");
    EXPECT_EQ((castOpName<ushort, float>()), "@_Z6___mkQf");
}

TEST(JitNameHash, GoldenValues) {
    EXPECT_EQ(cuda::hashNameText("abc"), 11093821970193ull);
    EXPECT_EQ(cuda::hashNameText(""), 0ull);
    // Characters above 127 enter sign-extended.
    EXPECT_EQ(cuda::hashNameText("\xe9"), 2654435746ull);
}

}  // namespace
