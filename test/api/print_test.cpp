// ql_print_array, ql_print_array_gen and ql_array_to_string: golden texts for
// every element type and for the layouts (transposed or not, views, empty,
// scalar, vectors, four dimensions).
#include "api_test_util.hpp"
#include "common/child_process.hpp"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace apitest;

// The text of arr as ql_array_to_string gives it.
std::string textOf(ql_array arr, const char *name = "x", int precision = 4, bool transpose = true) {
    char *out = nullptr;
    EXPECT_EQ(QL_SUCCESS, ql_array_to_string(&out, name, arr, precision, transpose));
    if (!out) return "<no text>";
    std::string text(out);
    EXPECT_EQ(QL_SUCCESS, ql_free_host(out));
    return text;
}

// A 2 x 2 array of one element type from its column-major bytes.
struct TypeCase {
    ql_dtype type;
    std::vector<unsigned char> bytes;
    std::string rows;  // the two value lines, transposed
};

template <typename T>
std::vector<unsigned char> bytesOf(std::vector<T> values) {
    std::vector<unsigned char> out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

TEST(Print, GoldenTextOfEveryElementType) {
    const TypeCase cases[] = {
        {f32, bytesOf<float>({1, 2, -1.5f, 0.25f}),
         "    1.0000    -1.5000 \n    2.0000     0.2500 \n"},
        {f64, bytesOf<double>({0.5, -2, 3.14159, 100}),
         "    0.5000     3.1416 \n   -2.0000   100.0000 \n"},
        {c32, bytesOf<float>({1, 2, -1, 0.5f, 0, 0, 3, -4}),
         "         (1.0000,2.0000)          (0.0000,0.0000) \n"
         "         (-1.0000,0.5000)          (3.0000,-4.0000) \n"},
        {c64, bytesOf<double>({1.5, -2.25, 0, 1, 10, 0, -0.5, 0.125}),
         "         (1.5000,-2.2500)          (10.0000,0.0000) \n"
         "         (0.0000,1.0000)          (-0.5000,0.1250) \n"},
        {b8, bytesOf<unsigned char>({1, 0, 0, 1}),
         "         1          0 \n         0          1 \n"},
        {s32, bytesOf<int>({-7, INT_MAX, 0, INT_MIN}),
         "        -7          0 \n2147483647 -2147483648 \n"},
        {u32, bytesOf<unsigned>({UINT_MAX, 1, 2, 3}),
         "4294967295          2 \n         1          3 \n"},
        {u8, bytesOf<unsigned char>({0, 255, 'A', 10}),
         "         0         65 \n       255         10 \n"},
        {s64, bytesOf<long long>({LLONG_MIN, 1, 2, 3}),
         "-9223372036854775808          2 \n         1          3 \n"},
        {u64, bytesOf<unsigned long long>({ULLONG_MAX, 0, 5, 6}),
         "18446744073709551615          5 \n         0          6 \n"},
        {s16, bytesOf<short>({-32768, 32767, -1, 0}),
         "    -32768         -1 \n     32767          0 \n"},
        {u16, bytesOf<unsigned short>({65535, 0, 1, 2}),
         "     65535          1 \n         0          2 \n"},
    };
    const dim_t dims[2] = {2, 2};
    for (const TypeCase &c : cases) {
        Handle arr;
        ASSERT_EQ(QL_SUCCESS, ql_create_array(arr.out(), c.bytes.data(), 2, dims, c.type));
        EXPECT_EQ("x\n[2 2 1 1]\n" + c.rows + "\n", textOf(arr)) << "type " << c.type;
    }
}

TEST(Print, Layouts) {
    const std::vector<float> six = {1, 2, 3, 4, 5, 6};
    Handle matrix = hostArray<float>(six, {2, 3});
    // Rows of the matrix when transposed, its columns otherwise; the extents
    // line is the array's own either way.
    EXPECT_EQ(
        "m\n[2 3 1 1]\n"
        "    1.0000     3.0000     5.0000 \n"
        "    2.0000     4.0000     6.0000 \n\n",
        textOf(matrix, "m"));
    EXPECT_EQ(
        "m\n[2 3 1 1]\n"
        "    1.0000     2.0000 \n    3.0000     4.0000 \n    5.0000     6.0000 \n\n",
        textOf(matrix, "m", 4, false));

    Handle scalar = hostArray<float>({2.5f}, {1});
    EXPECT_EQ("s\n[1 1 1 1]\n    2.5000 \n", textOf(scalar, "s"));

    Handle row = hostArray<float>({1, 2, 3}, {1, 3});
    EXPECT_EQ("r\n[1 3 1 1]\n    1.0000     2.0000     3.0000 \n", textOf(row, "r"));
    Handle column = hostArray<float>({1, 2, 3}, {3});
    EXPECT_EQ("c\n[3 1 1 1]\n    1.0000 \n    2.0000 \n    3.0000 \n\n", textOf(column, "c"));

    // Each matrix, each block of dimension 2 and the block of dimension 3
    // ends with one more empty line.
    Handle threeD = hostArray<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {2, 3, 2});
    EXPECT_EQ(
        "t\n[2 3 2 1]\n"
        "         1          3          5 \n         2          4          6 \n\n"
        "         7          9         11 \n         8         10         12 \n\n\n",
        textOf(threeD, "t"));
    Handle fourD = hostArray<int>({1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 2, 2});
    const std::string pair12 = "         1          2 \n", pair34 = "         3          4 \n";
    const std::string pair56 = "         5          6 \n", pair78 = "         7          8 \n";
    EXPECT_EQ(
        "f\n[1 2 2 2]\n" + pair12 + "\n" + pair34 + "\n\n" + pair56 + "\n" + pair78 + "\n\n\n",
        textOf(fourD, "f"));

    for (const std::vector<dim_t> &dims :
         std::vector<std::vector<dim_t>>{{0}, {3, 0}, {2, 2, 0, 1}}) {
        Handle empty;
        ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), static_cast<unsigned>(dims.size()),
                                               dims.data(), f32));
        std::vector<dim_t> d = dims;
        d.resize(4, 1);
        EXPECT_EQ("e\n[" + std::to_string(d[0]) + " " + std::to_string(d[1]) + " " +
                      std::to_string(d[2]) + " " + std::to_string(d[3]) + "]\n<empty>\n",
                  textOf(empty, "e"));
    }
}

TEST(Print, ViewShowsItsOwnValuesInItsOwnOrder) {
    std::vector<int> values(16);
    for (int i = 0; i < 16; i++) values[i] = i;
    Handle base = hostArray<int>(values, {4, 4});
    // Rows 1 and 2 of columns 0 and 2.
    Handle view = viewOf<int>(base, {{1, 2, 1}, {0, 2, 2}});
    EXPECT_EQ("v\n[2 2 1 1]\n         1          9 \n         2         10 \n\n",
              textOf(view, "v"));
    EXPECT_EQ("v\n[2 2 1 1]\n         1          2 \n         9         10 \n\n",
              textOf(view, "v", 4, false));
}

TEST(Print, PrecisionAndNames) {
    Handle arr = hostArray<double>({3, 1.25}, {1, 2});
    EXPECT_EQ("p\n[1 2 1 1]\n     3      1 \n", textOf(arr, "p", 0));
    EXPECT_EQ("p\n[1 2 1 1]\n    3.00000000     1.25000000 \n", textOf(arr, "p", 8));
    EXPECT_EQ("\n[1 2 1 1]\n    3.0000     1.2500 \n", textOf(arr, ""));
}

// std::cout given another buffer for the life of the object, its state and
// exceptions put back afterwards.
class CoutTo {
    std::streambuf *old_;
    std::ios_base::iostate exceptions_ = std::cout.exceptions();

  public:
    explicit CoutTo(std::streambuf *buffer) : old_(std::cout.rdbuf(buffer)) {}
    ~CoutTo() {
        std::cout.rdbuf(old_);
        std::cout.exceptions(exceptions_);
        std::cout.clear();
    }
};

// A buffer that takes nothing: every write through it fails.
struct RefusingBuffer : std::streambuf {
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char *, std::streamsize) override { return 0; }
};

// The prints reach a program's own buffer of std::cout, whole and in order,
// with nothing on the process's standard output; a buffer that takes
// nothing is answered 103, with or without std::cout's exceptions.
TEST(Print, ReachesWhereStdCoutGoes) {
    Handle arr = hostArray<float>({1, 2, 3, 4, 5, 6}, {2, 3});
    {
        std::stringstream taken;
        testing::internal::CaptureStdout();
        ql_err plain = QL_SUCCESS, named = QL_SUCCESS;
        {
            const CoutTo redirected(taken.rdbuf());
            std::cout << "before\n";
            plain = ql_print_array(arr);
            named = ql_print_array_gen("named", arr, 2);
        }
        EXPECT_EQ("", testing::internal::GetCapturedStdout());
        ASSERT_EQ(QL_SUCCESS, plain) << lastError();
        ASSERT_EQ(QL_SUCCESS, named) << lastError();
        EXPECT_EQ("before\n" + textOf(arr, "No Name Array") + textOf(arr, "named", 2), taken.str());
    }
    for (const bool throwing : {false, true}) {
        SCOPED_TRACE(throwing ? "std::cout throws on failure" : "std::cout does not throw");
        RefusingBuffer refusing;
        ql_err code = QL_SUCCESS;
        std::string text;
        {
            const CoutTo redirected(&refusing);
            if (throwing) std::cout.exceptions(std::ios_base::badbit);
            code = ql_print_array_gen("x", arr, 2);
            text = lastError();
        }
        EXPECT_EQ(QL_ERR_RUNTIME, code);
        EXPECT_NE(std::string::npos, text.find("could not be written to standard output")) << text;
    }
    // Printing works again once std::cout does.
    testing::internal::CaptureStdout();
    EXPECT_EQ(QL_SUCCESS, ql_print_array_gen("again", arr, 1)) << lastError();
    EXPECT_EQ(textOf(arr, "again", 1), testing::internal::GetCapturedStdout());
}

// After std::ios::sync_with_stdio(false) std::cout has a buffer of its own
// on standard output: what the program wrote before with printf, and then
// through std::cout, still comes before the text. In a child process, as
// the synchronisation stays off for the life of the process; its standard
// output goes to a file that it reads back.
void printAfterUnsynchronisedStreams() {
    std::ios::sync_with_stdio(false);
    char path[] = "/tmp/ql_print_order_XXXXXX";
    const int fd = mkstemp(path);
    qltest::childCheck(fd >= 0, 2, "no file");
    std::fflush(stdout);
    qltest::childCheck(dup2(fd, 1) == 1, 3, "no redirection");
    Handle arr = hostArray<float>({1, 2, 3, 4, 5, 6}, {2, 3});
    const std::string want = "printf\ncout\n" + textOf(arr, "named", 2) + "after\n";
    std::printf("printf\n");
    std::cout << "cout\n";
    const ql_err code = ql_print_array_gen("named", arr, 2);
    std::printf("after\n");
    std::fflush(stdout);
    const std::string text = qltest::lastError();
    std::ifstream in(path, std::ios::binary);
    const std::string printed((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    unlink(path);
    qltest::childCheck(code == QL_SUCCESS, 4, text);
    qltest::childCheck(printed == want, 5, printed);
    std::_Exit(0);
}

TEST(Print, ComesAfterWhatStdoutHoldsWhenStdioIsNotSynchronised) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(printAfterUnsynchronisedStreams(), ::testing::ExitedWithCode(0), "");
}

TEST(Print, StandardOutputMatchesTheString) {
    Handle arr = hostArray<float>({1, 2, 3, 4, 5, 6}, {2, 3});
    testing::internal::CaptureStdout();
    const ql_err plain = ql_print_array(arr);
    const ql_err named = ql_print_array_gen("named", arr, 2);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(QL_SUCCESS, plain);
    ASSERT_EQ(QL_SUCCESS, named);
    EXPECT_EQ(textOf(arr, "No Name Array") + textOf(arr, "named", 2), printed);
}

// The sentences of io.h on the text, each against a case that would show a
// different rule: the field of a complex value holds only its "(", integers
// and b8 show no decimals, and an empty line follows a matrix unless the text
// is a single line.
TEST(Print, TheTextIsAsTheHeaderSays) {
    const struct {
        const char *name;
        std::function<Handle()> make;
        int precision;
        std::string expected;
    } cases[] = {
        {"c32 at precision 2: 7 blanks, then the value unpadded",
         [] {
             return hostArray<CFloat>({{1.5f, -2}}, {1});
         },
         2, "x\n[1 1 1 1]\n       (1.50,-2.00) \n"},
        {"s32 at precision 2: no decimals in a field of 8",
         [] { return hostArray<int>({-5}, {1}); }, 2, "x\n[1 1 1 1]\n      -5 \n"},
        {"b8 at precision 3: no decimals in a field of 9",
         [] { return hostArray<Bool8>({{1}}, {1}); }, 3, "x\n[1 1 1 1]\n        1 \n"},
        {"a row, one line: no empty line",
         [] {
             return hostArray<float>({1, 2}, {1, 2});
         },
         1, "x\n[1 2 1 1]\n    1.0     2.0 \n"},
        {"a 3-D array of one-line matrices: an empty line after each and one more",
         [] {
             return hostArray<float>({1, 2}, {1, 1, 2});
         },
         1, "x\n[1 1 2 1]\n    1.0 \n\n    2.0 \n\n\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Handle arr = c.make();
        EXPECT_EQ(c.expected, textOf(arr, "x", c.precision));
    }
}

// A precision beyond the limit that io.h states is refused (it overflowed the
// stack in the number formatting); the limit itself is shown in full.
TEST(Print, PrecisionBeyondTheLimitIsRefused) {
    Handle arr = hostArray<double>({0.5}, {1});
    const std::string text = textOf(arr, "x", 1074);
    EXPECT_NE(std::string::npos, text.find("0.5" + std::string(1073, '0') + " \n")) << text.size();
    for (int precision : {1075, 5000000}) {
        SCOPED_TRACE(precision);
        char *out = nullptr;
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_array_to_string(&out, "x", arr, precision, true));
        EXPECT_EQ(nullptr, out);
        EXPECT_NE(std::string::npos, lastError().find("1074 decimals")) << lastError();
        testing::internal::CaptureStdout();
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_print_array_gen("x", arr, precision));
        EXPECT_EQ("", testing::internal::GetCapturedStdout());
    }
}

TEST(Print, Errors) {
    Handle arr = hostArray<float>({1}, {1});
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_print_array_gen(nullptr, arr, 4));
    EXPECT_NE(std::string::npos, lastError().find("exp != NULL"));

    char *out = reinterpret_cast<char *>(&arr);  // must stay as it is
    char *const before = out;
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_array_to_string(&out, nullptr, arr, 4, true));
    EXPECT_NE(std::string::npos, lastError().find("exp != NULL"));
    EXPECT_EQ(before, out);
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_array_to_string(nullptr, "x", arr, 4, true));
    EXPECT_FALSE(lastError().empty());
    EXPECT_NE(QL_SUCCESS, ql_print_array(nullptr));
    EXPECT_NE(QL_SUCCESS, ql_array_to_string(&out, "x", nullptr, 4, true));
    EXPECT_EQ(before, out);
}

}  // namespace
