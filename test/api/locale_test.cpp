// The library's results and texts in a process that set its locale: typed
// constants of generated programs, plans of the transform library, printed
// arrays and refusal texts are all as in the "C" locale, whether the
// program set only the C library's numeric category or the C++ global
// locale (which sets the C library's too).
#include "api_test_util.hpp"
#include "common/test_locales.hpp"

#include <core/c_locale.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <locale>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace apitest;
using qltest::LocaleScope;
using qltest::ScopedLocale;

struct LocaleCase {
    const char *locale;
    LocaleScope scope;
    // A transform length of this case alone, so that its plans are made
    // under its locale and not found made by an earlier case.
    dim_t fftLength;
};

std::string caseName(const testing::TestParamInfo<LocaleCase> &info) {
    std::string name = std::string(info.param.locale).substr(0, 5);
    return name + "_" + qltest::scopeName(info.param.scope);
}

class LocaleText : public testing::TestWithParam<LocaleCase> {
  protected:
    // Puts the process in the case's locale; fails the test when the locale
    // cannot be made or does not write reals with a decimal comma (a test
    // that ran in the "C" locale would prove nothing).
    bool enter() {
        scope_.emplace(GetParam().locale, GetParam().scope);
        if (!scope_->ok()) {
            ADD_FAILURE() << scope_->why();
            return false;
        }
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        EXPECT_STREQ("1,5", text) << "the C library's numeric locale is not in effect";
        return std::string(text) == "1,5";
    }

  private:
    std::optional<ScopedLocale> scope_;
};

template <typename T>
void expectValues(const std::vector<T> &expected, ql_array arr, const std::string &what) {
    const std::vector<T> got = readBack<T>(arr);
    ASSERT_EQ(expected.size(), got.size()) << what;
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_NEAR(expected[i], got[i], 1e-5) << what << ", element " << i;
}

// The constants that generated programs take in their build options: ones
// on the diagonal of an identity, of a unit triangle, of LU's lower factor,
// and in the identity that an inverse solves against.
template <typename T>
void checkTypedConstants() {
    const std::string type = dtypeOf<T>() == f32 ? "f32" : "f64";
    const std::vector<T> eye = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const dim_t dims[] = {3, 3};

    Handle identity;
    ASSERT_EQ(QL_SUCCESS, ql_identity(identity.out(), 2, dims, dtypeOf<T>()));
    expectValues(eye, identity, "identity " + type);

    const Handle full = hostArray<T>({4, 1, 2, 1, 4, 1, 2, 1, 4}, {3, 3});
    Handle unitLower;
    ASSERT_EQ(QL_SUCCESS, ql_lower(unitLower.out(), full, true));
    expectValues<T>({1, 1, 2, 0, 1, 1, 0, 0, 1}, unitLower, "unit lower triangle " + type);

    const Handle twice = hostArray<T>({2, 0, 0, 0, 2, 0, 0, 0, 2}, {3, 3});
    Handle inverse;
    ASSERT_EQ(QL_SUCCESS, ql_inverse(inverse.out(), twice, QL_MAT_NONE));
    expectValues<T>({0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5}, inverse, "inverse of 2I " + type);

    Handle lower, upper, pivot;
    ASSERT_EQ(QL_SUCCESS, ql_lu(lower.out(), upper.out(), pivot.out(), full));
    const std::vector<T> l = readBack<T>(lower);
    ASSERT_EQ(9u, l.size());
    for (int i = 0; i < 3; i++) EXPECT_EQ(T(1), l[i * 4]) << "LU's lower diagonal " << type;
}

TEST_P(LocaleText, TypedConstantsOfGeneratedPrograms) {
    if (!enter()) return;
    checkTypedConstants<float>();
    checkTypedConstants<double>();
}

// The forward transform of a complex signal against a direct host sum.
template <typename T>
void checkTransform(dim_t n) {
    using C = std::conditional_t<sizeof(T) == 4, CFloat, CDouble>;
    std::vector<C> signal(static_cast<size_t>(n));
    for (dim_t i = 0; i < n; i++) signal[i] = C{T(std::sin(0.1 * i)), T(std::cos(0.37 * i))};
    const Handle in = hostArray(signal, {n});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_fft(out.out(), in, 1.0, 0))
        << "length " << n << ": " << qltest::lastError();
    const std::vector<C> got = readBack<C>(out);
    ASSERT_EQ(signal.size(), got.size());
    const double pi = std::acos(-1.0);
    double worst = 0;
    for (dim_t k = 0; k < n; k++) {
        std::complex<double> sum = 0;
        for (dim_t i = 0; i < n; i++)
            sum += std::complex<double>(signal[i].re, signal[i].im) *
                   std::polar(1.0, -2 * pi * double((k * i) % n) / double(n));
        worst = std::max(worst, std::abs(sum - std::complex<double>(got[k].re, got[k].im)));
    }
    const double tolerance = sizeof(T) == 4 ? 2e-2 : 1e-8;
    EXPECT_LT(worst, tolerance) << "length " << n << ", " << sizeof(T) * 8 << "-bit parts";
}

// The plans are made in the classic locale, and the program's locales are
// as it set them afterwards.
TEST_P(LocaleText, PlansOfTheTransformLibrary) {
    if (!enter()) return;
    const std::string global = std::locale().name();
    checkTransform<float>(GetParam().fftLength);
    checkTransform<double>(GetParam().fftLength);
    EXPECT_EQ(global, std::locale().name());
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ("1,5", text);
}

// Where got first differs from expected, with the text around it; empty
// when they are the same.
std::string firstDifference(const std::string &expected, const std::string &got) {
    if (expected == got) return std::string();
    size_t at = 0;
    while (at < expected.size() && at < got.size() && expected[at] == got[at]) at++;
    const size_t from = at < 20 ? 0 : at - 20;
    return "at character " + std::to_string(at) + ": expected \"" + expected.substr(from, 40) +
           "\", got \"" + got.substr(from, 40) + "\"";
}

// The text of arr from ql_array_to_string.
std::string textOf(ql_array arr) {
    char *out = nullptr;
    EXPECT_EQ(QL_SUCCESS, ql_array_to_string(&out, "x", arr, 4, true));
    if (!out) return "<no text>";
    std::string text(out);
    EXPECT_EQ(QL_SUCCESS, ql_free_host(out));
    return text;
}

// Extents and values of four digits and more, and a fraction: the text that
// a grouping or decimal-comma locale would change.
TEST_P(LocaleText, PrintedArraysAreTheCText) {
    std::vector<double> values(1500, 1);
    values[0] = 1234567;
    values[1] = 0.5;
    const Handle arr = hostArray(values, {1500});
    const std::string cText = textOf(arr);
    ASSERT_NE(std::string::npos, cText.find("[1500 1 1 1]"));
    ASSERT_NE(std::string::npos, cText.find("1234567.0000 "));
    ASSERT_NE(std::string::npos, cText.find(" 0.5000 "));
    if (!enter()) return;
    EXPECT_EQ("", firstDifference(cText, textOf(arr))) << "ql_array_to_string";
    testing::internal::CaptureStdout();
    const ql_err printed = ql_print_array_gen("x", arr, 4);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(QL_SUCCESS, printed);
    EXPECT_EQ("", firstDifference(cText, out)) << "ql_print_array_gen";
}

// The information text holds the devices' memory in MB, four digits and
// more.
TEST_P(LocaleText, InformationTextIsTheCText) {
    auto info = [] {
        char *text = nullptr;
        EXPECT_EQ(QL_SUCCESS, ql_info_string(&text, true));
        const std::string out = text ? text : "<no text>";
        if (text) {
            EXPECT_EQ(QL_SUCCESS, ql_free_host(text));
        }
        return out;
    };
    const std::string cText = info();
    if (!enter()) return;
    EXPECT_EQ(cText, info());
}

TEST_P(LocaleText, RefusalTextsWriteNumbersAsC) {
    const Handle ten = hostArray<float>(std::vector<float>(10, 1), {10});
    const std::vector<float> four = {0, 10, 0, 10}, fourY = {0, 0, 10, 10};
    const Handle xs = hostArray(four, {4}), ys = hostArray(fourY, {4});
    if (!enter()) return;
    const ql_seq pastEnd[] = {{0, 20.5, 1}};
    Handle out;
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_index(out.out(), ten, 1, pastEnd));
    EXPECT_NE(std::string::npos, qltest::lastError().find("ends at 20.5,")) << qltest::lastError();

    ql_array h = nullptr;
    int inliers = 0;
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              ql_homography(&h, &inliers, xs, ys, xs, ys, QL_HOMOGRAPHY_RANSAC, 0.05f, 100, f32));
    EXPECT_NE(std::string::npos, qltest::lastError().find("The inlier threshold is 0.05;"))
        << qltest::lastError();
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleText,
                         testing::Values(LocaleCase{"de_DE.UTF-8", LocaleScope::cNumeric, 64},
                                         LocaleCase{"fr_FR.UTF-8", LocaleScope::cNumeric, 96},
                                         LocaleCase{"tr_TR.UTF-8", LocaleScope::cNumeric, 120},
                                         LocaleCase{"de_DE.UTF-8", LocaleScope::cxxGlobal, 160},
                                         LocaleCase{"fr_FR.UTF-8", LocaleScope::cxxGlobal, 192},
                                         LocaleCase{"tr_TR.UTF-8", LocaleScope::cxxGlobal, 240}),
                         caseName);

}  // namespace

namespace {

// A comma for the decimal point, for a locale of the test's own making.
struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

// A call into a device library swaps in the classic locale for its time and
// then restores the program's global locale, but not over a global locale
// that another thread of the program set meanwhile: that one stays.
TEST(LocaleSwap, AGlobalLocaleAnotherThreadSetMeanwhileStays) {
    std::locale named;
    try {
        named = std::locale("C.UTF-8");
    } catch (const std::runtime_error &) {
        GTEST_SKIP() << "the system has no C.UTF-8 locale";
    }
    const std::locale before = std::locale::global(named);
    const std::locale comma(std::locale::classic(), new CommaPoint);
    {
        const common::ClassicLocaleCall classic;
        EXPECT_FALSE(std::locale() == named);  // the classic copy is in place
        std::thread([&] { std::locale::global(comma); }).join();
    }
    EXPECT_TRUE(std::locale() == comma);
    // Without another thread's change the program's locale comes back.
    std::locale::global(named);
    { const common::ClassicLocaleCall classic; }
    EXPECT_TRUE(std::locale() == named);
    std::locale::global(before);
    std::setlocale(LC_ALL, "C");
}

}  // namespace
