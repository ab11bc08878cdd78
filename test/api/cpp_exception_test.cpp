// ql::exception and the throw pattern: formatted text, code, truncation,
// copies, and the last-error text of a failing function-interface call.
#include "cpp_test_util.hpp"

#include <cstring>
#include <string>

using cpptest::firstLine;
using cpptest::thrown;

namespace {

// Checks the text and code that ql::exception holds, first on objects built by hand and then on
// ones raised by a failing library call. Every expected text with a code begins with a frame
// naming the error and its number, such as 203; message, function, file and line follow as far as
// the constructor was given them. The default object and the one made from a bare string have no
// frame and report QL_ERR_UNKNOWN.
TEST(CppException, ConstructorsFormatTheirText) {
    const ql::exception none;
    EXPECT_STREQ("unknown exception", none.what());
    EXPECT_EQ(QL_ERR_UNKNOWN, none.err());

    const ql::exception three("file.cpp", 12, QL_ERR_INVALID_SIZE);
    EXPECT_STREQ("Quelor Exception (Invalid input size:203):\nIn file.cpp:12", three.what());
    const ql::exception four("msg", "file.cpp", 12, QL_ERR_INVALID_SIZE);
    EXPECT_STREQ("Quelor Exception (Invalid input size:203):\nmsg\nIn file.cpp:12", four.what());
    const ql::exception five("msg", "void f()", "file.cpp", 12, QL_ERR_WRONG_DEVICE);
    EXPECT_STREQ(
        "Quelor Exception (Handle not usable here: released, not made by this library, or of "
        "another device:208):\nmsg\nIn function void f()\nIn file file.cpp:12",
        five.what());
    EXPECT_EQ(QL_ERR_WRONG_DEVICE, five.err());
}

TEST(CppException, LongTextsAreCutAndCopiesAreIndependent) {
    // 2000 characters exceed what an exception keeps, which is 1023. The one-string form stores
    // its text bare, so the result is all x; in the five-argument form the frame counts towards
    // the limit, so only the length is compared.
    const std::string longText(2000, 'x');
    const ql::exception one(longText.c_str());
    EXPECT_EQ(std::string(1023, 'x'), one.what());
    EXPECT_EQ(QL_ERR_UNKNOWN, one.err());
    const ql::exception five(longText.c_str(), "f", "file", 1, QL_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(1023u, std::strlen(five.what()));

    // The source lives on the heap so that it can be deleted before the comparisons: a copy that
    // merely pointed at its text would be left dangling.
    ql::exception *source = new ql::exception("kept", "f", "file", 3, QL_ERR_INVALID_ARGUMENT);
    const ql::exception copy(*source);
    ql::exception assigned;
    assigned = *source;
    const std::string text = source->what();
    delete source;
    EXPECT_EQ(text, copy.what());
    EXPECT_EQ(text, assigned.what());
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, assigned.err());
}

// A failure of the function interface reaches the caller with its code, the
// interface's own text, then the calling function and its file; the stored
// last-error text is consumed.
TEST(CppException, FunctionInterfaceFailuresCarryTheLastErrorText) {
    const ql::array a(3, f32), b(4, f32);
    const ql::exception e = thrown([&] { return a + b; });
    EXPECT_EQ(QL_ERR_INVALID_SIZE, e.err());
    const std::string text = e.what();
    EXPECT_EQ("Quelor Exception (Invalid input size:203):", firstLine(e.what()));
    EXPECT_NE(std::string::npos, text.find("Invalid dimension for argument"));
    EXPECT_NE(std::string::npos, text.find("In function ql::array ql::operator+"));
    EXPECT_NE(std::string::npos, text.find("In file src/api/cpp/array.cpp:"));

    // len starts at -1, so reading 0 shows that the call wrote it and that the throw above had
    // already taken the stored text.
    char *msg = nullptr;
    dim_t len = -1;
    ql_get_last_error(&msg, &len);
    EXPECT_EQ(0, len);
    ql_free_host(msg);

    try {
        ql::sin(ql::array(2, c32));
        FAIL() << "no exception";
    } catch (const std::exception &caught) {
        EXPECT_NE(std::string::npos,
                  std::string(caught.what()).find("In function ql::array ql::sin"));
    }
}

}  // namespace
