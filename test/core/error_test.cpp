// The error classes, their stored texts, the code table and the last-error store.
#include <ql/exception.h>
#include <ql/memory.h>

#include <core/ArrayInfo.hpp>
#include "core_test_util.hpp"
#include <core/err_common.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

// Every test starts with an empty store and without printing.
class ErrorTest : public ::testing::Test {
  protected:
    // The store outlives a single call, so a text left by one test could satisfy or spoil the
    // checks of the next. Clearing on both sides also keeps these tests from leaving a text behind
    // for other suites in the same program.
    void SetUp() override { common::lastErrorText().clear(); }
    void TearDown() override { common::lastErrorText().clear(); }
    // As a member it is built before SetUp and destroyed after TearDown, so the setting covers the
    // whole test body. PrintErrorsSwitch lays its own ScopedEnv over this one.
    ScopedEnv print_{"QL_PRINT_ERRORS", std::nullopt};
};

// The text is a copy, so it stays as it was when a later call changes the store.
struct Reported {
    ql_err code;
    std::string text;
};

// Runs body in an entry-point frame and returns its code and stored text.
Reported reportOf(const std::function<void()> &body) {
    // The frame has to finish before the store is read, because catching the exception is what
    // writes the text.
    const ql_err code = common::frame(body);
    return {code, common::lastErrorText()};
}

// The exception is thrown inside a callable rather than kept as a value, so one table can hold
// unrelated types, even a plain int. The text is compared whole, line ends included.
struct LayoutCase {
    const char *name;
    std::function<void()> thrower;
    ql_err code;
    const char *text;
};

// Function, file, line and argument index are passed by hand instead of through the macros, so
// each stored text is fully determined and can be compared character by character.
TEST_F(ErrorTest, StoredTextOfEachErrorClass) {
    const LayoutCase cases[] = {
        {"DimensionError",
         [] {
             // The pieces land in a fixed order: the function on the first line, then the file and
             // 173 joined by a colon, then the argument index 1, and last the condition after
             // "Expected: ".
             throw common::DimensionError("void f(int)", "src/backend/ArrayInfo.cpp", 173, 1,
                                          "ldims == rdims");
         },
         QL_ERR_INVALID_SIZE,
         "In function void f(int)\nIn file src/backend/ArrayInfo.cpp:173\n"
         "Invalid dimension for argument 1\nExpected: ldims == rdims\n"},
        {"ArgumentError",
         [] { throw common::ArgumentError("g", "src/api/c/x.cpp", 7, 2, "dims != NULL"); },
         QL_ERR_INVALID_ARGUMENT,
         "In function g\nIn file src/api/c/x.cpp:7\nInvalid argument at index 2\nExpected: dims != "
         "NULL\n"},
        {"a detail follows the condition on a line of its own",
         [] {
             throw common::DimensionError("f", "src/a.cpp", 3, 1, "ldims == rdims",
                                          "The shapes 4x1 and 1x4 differ");
         },
         QL_ERR_INVALID_SIZE,
         "In function f\nIn file src/a.cpp:3\nInvalid dimension for argument 1\n"
         "Expected: ldims == rdims\nThe shapes 4x1 and 1x4 differ\n"},
        {"ArgumentError with a detail",
         [] { throw common::ArgumentError("g", "src/b.cpp", 8, 1, "nbins <= 4000", "5000 bins"); },
         QL_ERR_INVALID_ARGUMENT,
         "In function g\nIn file src/b.cpp:8\nInvalid argument at index 1\n"
         "Expected: nbins <= 4000\n5000 bins\n"},
        {"TypeError with its accepted types names them and the given one",
         [] { throw common::TypeError("h", "src/c.cpp", 9, 1, s32, "f32, f64"); },
         QL_ERR_UNSUPPORTED_TYPE,
         "In function h\nIn file src/c.cpp:9\nInvalid type for argument 1\n"
         "The argument is s32; accepted types: f32, f64\n"},
        {"a type outside the twelve is named by its value",
         [] { throw common::TypeError("h", "src/c.cpp", 9, 4, static_cast<ql_dtype>(12), "b8"); },
         QL_ERR_UNSUPPORTED_TYPE,
         "In function h\nIn file src/c.cpp:9\nInvalid type for argument 4\n"
         "The argument is an unknown type (12); accepted types: b8\n"},
        {"TypeError names the position, not the type",
         [] { throw common::TypeError("h", "src/api/c/y.cpp", 12, 3, c64); },
         QL_ERR_UNSUPPORTED_TYPE,
         "In function h\nIn file src/api/c/y.cpp:12\nInvalid type for argument 3\n"},
        {"QlError",
         [] {
             throw common::QlError("k", "src/backend/ArrayInfo.cpp", 214, "Index out of range",
                                   QL_ERR_INVALID_SIZE);
         },
         QL_ERR_INVALID_SIZE,
         "In function k\nIn file src/backend/ArrayInfo.cpp:214\nIndex out of range\n"},
        {"QlError keeps its own code",
         [] {
             // This message ends in a newline of its own and the layout adds another, hence the
             // two at the end of the expected text. NestedFailureCarriesTheInnerReason feeds the
             // same ending back in and expects the blank line to be gone.
             throw common::QlError(std::string("m"), std::string("p"), 5,
                                   std::string("CUDA Error (2): out\n"), QL_ERR_OUT_OF_MEMORY);
         },
         QL_ERR_OUT_OF_MEMORY, "In function m\nIn file p:5\nCUDA Error (2): out\n\n"},
        {"SupportError has neither file nor line",
         [] { throw common::SupportError("void n()", "src/backend/z.cpp", 99, "CUDA"); },
         QL_ERR_NOT_SUPPORTED, "void n() not supported for CUDA backend\n"},
        {"standard exception", [] { throw std::runtime_error("not ours"); }, QL_ERR_UNKNOWN, ""},
        {"bad_alloc: the host's memory ran out", [] { throw std::bad_alloc(); },
         QL_ERR_OUT_OF_MEMORY,
         "Out of host memory: the system refused an allocation the call needs\n"},
        {"system_error: a thread past the process's limit",
         [] {
             // The words after the colon are the standard message of the error code, so they
             // follow the platform's wording. The code decides the result: not_enough_memory in
             // the next case gives QL_ERR_OUT_OF_MEMORY, while this one gives QL_ERR_RUNTIME.
             throw std::system_error(
                 std::make_error_code(std::errc::resource_unavailable_try_again));
         },
         QL_ERR_RUNTIME,
         "The system refused a resource the call needs (a host thread, lock or file): "
         "Resource temporarily unavailable\n"},
        {"system_error: no memory for it",
         [] { throw std::system_error(std::make_error_code(std::errc::not_enough_memory)); },
         QL_ERR_OUT_OF_MEMORY,
         "The system refused a resource the call needs (a host thread, lock or file): "
         "Cannot allocate memory\n"},
        {"non-exception object", [] { throw 42; }, QL_ERR_UNKNOWN, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The stale text proves that the frame replaces the store on every failure. The cases that
        // expect an empty text, such as the thrown 42, would otherwise pass without the frame
        // having written anything.
        common::lastErrorText() = "previous failure";
        const Reported r = reportOf(c.thrower);
        EXPECT_EQ(c.code, r.code);
        EXPECT_EQ(c.text, r.text);
    }
}

// A failed nested call (QL_CHECK: message "\n") is reported at the outer
// step, with the reason the inner entry point stored.
TEST_F(ErrorTest, NestedFailureCarriesTheInnerReason) {
    // In the first case the inner text's two location lines are dropped and the outer function and
    // file take their place, while the argument and condition lines stay. With nothing stored, the
    // text falls back on the number of the code, 202 for QL_ERR_INVALID_ARGUMENT.
    const struct {
        const char *name;
        const char *inner;
        const char *text;
    } cases[] = {
        {"inner argument error",
         "In function convert<false>\nIn file src/api/c/image/color.cpp:19\n"
         "Invalid argument at index 1\nExpected: (inputDims.ndims() >= 3)\n",
         "In function outer\nIn file src/api/c/z.cpp:4\n"
         "Invalid argument at index 1\nExpected: (inputDims.ndims() >= 3)\n"},
        {"inner text without a location", "CUDA Error (2): out\n\n",
         "In function outer\nIn file src/api/c/z.cpp:4\nCUDA Error (2): out\n"},
        {"no inner text", "",
         "In function outer\nIn file src/api/c/z.cpp:4\n"
         "A nested call failed with code 202\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Writing the store directly stands in for an inner entry point that has just failed,
        // which allows inner texts of any shape, including none.
        common::lastErrorText() = c.inner;
        const Reported r = reportOf([] {
            throw common::QlError("outer", "src/api/c/z.cpp", 4, "\n", QL_ERR_INVALID_ARGUMENT);
        });
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, r.code);
        EXPECT_EQ(c.text, r.text);
    }
}

TEST_F(ErrorTest, ClassesCarryTheirFields) {
    // what() gives a short fixed text for the class. The located text tested above is a separate
    // thing, and its parts are read through the accessors.
    const common::DimensionError dim("f", "p", 1, 4, "cond");
    EXPECT_STREQ("Invalid size", dim.what());
    EXPECT_EQ(QL_ERR_INVALID_SIZE, dim.errorCode());
    EXPECT_EQ(4, dim.argIndex());
    EXPECT_EQ("cond", dim.expected());

    const common::ArgumentError arg("f", "p", 1, 0, "x > 0");
    EXPECT_STREQ("Invalid argument", arg.what());
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, arg.errorCode());

    // typeName() gives the long name from dtypeName, here "complex float" for c32, whereas the
    // stored text with accepted types uses the short form, as in "The argument is s32".
    const common::TypeError type("f", "p", 1, 2, c32);
    EXPECT_STREQ("Invalid data type", type.what());
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, type.errorCode());
    EXPECT_EQ("complex float", type.typeName());

    // The checks below read the copy, so they cover the constructor and the copying together.
    const common::SupportError support("f", "p", 1, "OpenCL");
    const common::SupportError copy(support);  // copies member by member
    EXPECT_STREQ("Unsupported Error", copy.what());
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, copy.errorCode());
    EXPECT_EQ("OpenCL", copy.backendName());
    EXPECT_EQ("f", copy.functionName());
    EXPECT_EQ("p", copy.fileName());
    EXPECT_EQ(1, copy.line());
}

TEST(DtypeName, EveryTypeAndOutOfRange) {
    // The position in this array is the numeric value of the ql_dtype, so the order matters: index
    // 1 must be the name of the type whose value is 1. The loop bound 12 is the array's length.
    const char *names[] = {
        "float", "complex float", "double",        "complex double", "bool",
        "int",   "unsigned int",  "unsigned char", "long long",      "unsigned long long",
        "short", "unsigned short"};
    for (int t = 0; t < 12; t++)
        EXPECT_STREQ(names[t], common::dtypeName(static_cast<ql_dtype>(t))) << t;
    // 12 is the first value past the table and -1 the one just before it, so both ends of the
    // range are covered.
    EXPECT_STREQ("unknown type", common::dtypeName(static_cast<ql_dtype>(12)));
    EXPECT_STREQ("unknown type", common::dtypeName(static_cast<ql_dtype>(-1)));
}

// throwHere leaves by an exception and cannot return its line, so it hands the line over here for
// the test to compare.
int throwSiteLine = 0;
void throwHere() {
    // The + 1 holds only while the throwing macro stands on the very next line. Anything put
    // between the two lines, even a comment, makes the line check in RecordFunctionFileAndLine
    // fail.
    throwSiteLine = __LINE__ + 1;
    QL_ERROR("here", QL_ERR_INTERNAL);
}

TEST(ErrorMacros, RecordFunctionFileAndLine) {
    try {
        throwHere();
        FAIL() << "no throw";
    } catch (const common::QlError &err) {
        // A search instead of an equality, because compilers spell the enclosing function
        // differently, with or without its namespace and signature.
        EXPECT_NE(std::string::npos, err.functionName().find("throwHere"));
        // The expected name goes through the same cut as the recorded one. If the path of this
        // test has no "src/" in it, both sides are the whole path.
        EXPECT_EQ(common::cutPathAtMarker(__FILE__, "src/"), err.fileName());
        EXPECT_EQ(throwSiteLine, err.line());
        EXPECT_EQ(QL_ERR_INTERNAL, err.errorCode());
    }
    // A throw site inside the source tree is recorded from its "src" folder on.
    try {
        // The first extents 1 and 2 differ and the last argument is false, so the shapes are
        // refused instead of being broadcast.
        common::getOutDims(ql::dim4(1, 1, 1, 1), ql::dim4(2, 1, 1, 1), false);
        FAIL() << "no throw";
    } catch (const common::DimensionError &err) {
        // rfind with start position 0 can match only at the very beginning, so the result 0 means
        // "starts with". The prefix stops before the extension, so a throw from the header or from
        // the source file matches alike.
        EXPECT_EQ(0u, err.fileName().rfind("src/backend/core/ArrayInfo", 0)) << err.fileName();
    }
}

struct CutCase {
    const char *path;
    const char *marker;
    const char *cut;
};

TEST(CutPathAtMarker, EitherSeparatorAndLastOccurrence) {
    // A separator in the marker matches either kind in the path, and the last match decides. In
    // the mixed path with "gen" followed by a backslash, "src/" matches at index 3 and again at
    // index 11, and the cut falls at 11. Without a match the path comes back whole: "source/" does
    // not contain "src/". A marker without a separator is allowed too.
    const CutCase cases[] = {
        {"/home/u/quelor/src/backend/err_common.cpp", "src/", "src/backend/err_common.cpp"},
        {"C:\\work\\src\\backend\\dim4.cpp", "src\\", "src\\backend\\dim4.cpp"},
        {"C:\\work\\src\\backend\\dim4.cpp", "src/", "src\\backend\\dim4.cpp"},
        {"/work/src/api/c/error.cpp", "src\\", "src/api/c/error.cpp"},
        // A build directory whose name ends in "src": the later marker wins.
        {"/build/mysrc/src/api/c/error.cpp", "src/", "src/api/c/error.cpp"},
        {"C:\\q\\buildsrc\\src\\backend\\dim4.cpp", "src\\", "src\\backend\\dim4.cpp"},
        {"C:\\q\\src\\gen/src/backend/x.cpp", "src\\", "src/backend/x.cpp"},
        {"/q/src/gen\\src\\backend\\x.cpp", "src/", "src\\backend\\x.cpp"},
        {"backend/dim4.cpp", "src/", "backend/dim4.cpp"},
        {"/work/source/x.cpp", "src/", "/work/source/x.cpp"},
        {"", "src/", ""},
        {"/a/src/b.cpp", "src", "src/b.cpp"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.cut, common::cutPathAtMarker(c.path, c.marker)) << c.path << " / " << c.marker;
}

TEST(ErrToString, CodeTable) {
    // The codes are plain ints so that the table can also hold values that name no error, such as
    // 206 in the gap between 205 and 207. Texts are compared exactly, so the trailing spaces of
    // 103 and 501 count.
    const struct {
        int code;
        const char *text;
    } cases[] = {
        {0, "Success"},
        {101, "Device out of memory"},
        {102, "Driver not available or incompatible"},
        {103, "Runtime error "},
        {201, "Invalid array"},
        {202, "Invalid input argument"},
        {203, "Invalid input size"},
        {204, "Function does not support this data type"},
        {205, "Input types are not the same"},
        {207, "Invalid batch configuration"},
        {301, "Function not supported"},
        {302, "Function not configured to build"},
        {303, "Function unavailable. Quelor compiled without Non-Free algorithms support"},
        {401, "Double precision not supported for this device"},
        {402, "Graphics functionality unavailable. Quelor compiled without Graphics support"},
        {501, "Failed to load dynamic library. "},
        {502, "Failed to load symbol"},
        {503, "There was a mismatch between an array and the current backend"},
        {998, "Internal error"},
        // A handle the library cannot use (released, another library's, of
        // another device): the class interface's exceptions lead with this
        // text, so it names the fault rather than "Unknown error".
        {208, "Handle not usable here: released, not made by this library, or of another device"},
        {206, "Unknown error"},
        {999, "Unknown error"},
        {-1, "Unknown error"},
        {100000, "Unknown error"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(c.text, ql_err_to_string(static_cast<ql_err>(c.code))) << c.code;
}

TEST_F(ErrorTest, LastErrorEmptyStore) {
    // Neither start value is a plausible answer, so the checks can pass only if the call writes
    // both outputs. The pointer is never read through.
    char *msg = reinterpret_cast<char *>(0x1);
    dim_t len = -1;
    ql_get_last_error(&msg, &len);
    EXPECT_EQ(nullptr, msg);
    EXPECT_EQ(0, len);

    // Without len the caller still gets a text it can free.
    msg = nullptr;
    // The two forms differ on an empty store: with len the caller gets null and 0, without it an
    // allocated empty string that must be released with ql_free_host.
    ql_get_last_error(&msg, nullptr);
    ASSERT_NE(nullptr, msg);
    EXPECT_STREQ("", msg);
    EXPECT_EQ(QL_SUCCESS, ql_free_host(msg));
}

TEST_F(ErrorTest, LastErrorTruncatesAndClears) {
    // 1500 characters in two runs, so the cut at 1024 falls 24 characters into the second: the
    // expected result is 1000 times a and 24 times b.
    const std::string longText = std::string(1000, 'a') + std::string(500, 'b');
    common::reportError(longText);
    char *msg = nullptr;
    dim_t len = 0;
    ql_get_last_error(&msg, &len);
    ASSERT_NE(nullptr, msg);
    EXPECT_EQ(1024, len);
    // Building a string from msg stops at the terminator, so equality also shows that the
    // shortened copy ends right after character 1024.
    EXPECT_EQ(longText.substr(0, 1024), std::string(msg));
    ql_free_host(msg);

    // The characters beyond 1024 went with the rest.
    ql_get_last_error(&msg, &len);
    // msg still held the freed address before this call, so null here means the call wrote it.
    // Reading empties the store, and a second read finds nothing.
    EXPECT_EQ(nullptr, msg);
    EXPECT_EQ(0, len);

    common::reportError("short");
    ql_get_last_error(&msg, nullptr);
    ASSERT_NE(nullptr, msg);
    EXPECT_STREQ("short", msg);
    ql_free_host(msg);
    EXPECT_TRUE(common::lastErrorText().empty());
}

TEST_F(ErrorTest, PrintErrorsSwitch) {
    // Printing is off when the variable is unset, empty or exactly "0". Any other value in the
    // table turns it on, even "00" and "false", so the value is compared as text and not read as a
    // number or a truth word.
    const struct {
        std::optional<std::string> value;
        bool prints;
    } cases[] = {
        {std::nullopt, false},     {std::string(""), false}, {std::string("0"), false},
        {std::string("00"), true}, {std::string("1"), true}, {std::string("false"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("QL_PRINT_ERRORS " + envLabel(c.value));
        // Replaces the fixture's setting for this pass only. The answers change from row to row
        // within one process, so a setting remembered from the first report would fail the later
        // rows.
        ScopedEnv env("QL_PRINT_ERRORS", c.value);
        testing::internal::CaptureStderr();
        const Reported r =
            reportOf([] { throw common::QlError("f", "p", 3, "boom", QL_ERR_INTERNAL); });
        const std::string printed = testing::internal::GetCapturedStderr();
        // The printed form is the stored text plus one more newline.
        EXPECT_EQ(c.prints ? r.text + "\n" : std::string(), printed);
        EXPECT_EQ("In function f\nIn file p:3\nboom\n", r.text);  // stored either way
    }
    // A foreign exception prints a bare newline.
    ScopedEnv env("QL_PRINT_ERRORS", std::string("1"));
    // The stored text of a foreign exception is empty, as the table of error classes shows, so the
    // added newline is all that remains to print.
    testing::internal::CaptureStderr();
    reportOf([] { throw std::logic_error("x"); });
    EXPECT_EQ("\n", testing::internal::GetCapturedStderr());
}

// A pair of entry points, the outer calling the inner.
ql_err innerEntry() {
    // The macro quotes its condition as written, so the spelling "1 + 1 == 3" is part of what the
    // tests below expect.
    return common::frame([] { QL_ARG_ASSERT(1, 1 + 1 == 3); });
}

ql_err outerEntry() {
    // QL_CHECK turns the code returned by the inner entry point into a throw inside this frame, so
    // the failure passes through two frames and the outer one writes the store last.
    return common::frame([] { QL_CHECK(innerEntry()); });
}

// The outer entry point's text locates the outer step and says what the
// inner one expected, without blank lines.
TEST_F(ErrorTest, NestedCallStoresOuterText) {
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, outerEntry());
    const std::string &text = common::lastErrorText();
    EXPECT_EQ(0u, text.find("In function "));
    EXPECT_NE(std::string::npos, text.find("outerEntry"));
    EXPECT_EQ(std::string::npos, text.find("innerEntry"));
    const std::string reason = "\nInvalid argument at index 1\nExpected: 1 + 1 == 3\n";
    // The sizes are unsigned: with a text shorter than the reason, the subtraction below would
    // wrap round and substr would throw. ASSERT ends the test before that.
    ASSERT_GE(text.size(), reason.size());
    EXPECT_EQ(reason, text.substr(text.size() - reason.size()));
    EXPECT_EQ(std::string::npos, text.find("\n\n"));
}

TEST_F(ErrorTest, FrameAnswersTheCodeItsWorkReturns) {
    common::reportError("earlier");
    // The frame takes work that returns nothing, which counts as success, as well as work that
    // returns a code, which is passed on unchanged.
    EXPECT_EQ(QL_SUCCESS, common::frame([] {}));
    EXPECT_EQ(QL_ERR_NO_GRAPHICS, common::frame([] { return QL_ERR_NO_GRAPHICS; }));
    // Neither a success nor a returned code touches the stored text.
    EXPECT_EQ("earlier", common::lastErrorText());
    // The return type must be spelled out: the lambda has no return statement, so it would
    // otherwise be deduced as void and the form returning a code would not be tested.
    EXPECT_EQ(QL_ERR_INTERNAL,
              common::frame([]() -> ql_err { QL_ERROR("thrown", QL_ERR_INTERNAL); }));
    EXPECT_NE(std::string::npos, common::lastErrorText().find("\nthrown\n"));
}

TEST_F(ErrorTest, InnerConditionTextIsQuoted) {
    // Called directly, without an outer entry point, so this is the text that
    // NestedCallStoresOuterText later finds carried outwards.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, innerEntry());
    const std::string &text = common::lastErrorText();
    EXPECT_NE(std::string::npos,
              text.find("\nInvalid argument at index 1\nExpected: 1 + 1 == 3\n"));
}

TEST_F(ErrorTest, AllocHost) {
    void *ptr = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_alloc_host(&ptr, 64));
    ASSERT_NE(nullptr, ptr);
    // Writes the last of the 64 bytes, so a memory checker would notice a block that is too short.
    static_cast<char *>(ptr)[63] = 1;
    EXPECT_EQ(QL_SUCCESS, ql_free_host(ptr));

    // Zero bytes still give a pointer that can be freed, so null always means failure.
    ptr = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_alloc_host(&ptr, 0));
    EXPECT_NE(nullptr, ptr);
    EXPECT_EQ(QL_SUCCESS, ql_free_host(ptr));
    EXPECT_EQ(QL_SUCCESS, ql_free_host(nullptr));

    // A failed allocation is reported, not passed off as success.
    void *untouched = &ptr;
    // 2^62 bytes is still a positive dim_t, so the request gets past the check for negative sizes
    // and fails in the allocation itself. The -1 below is refused as an argument instead. In both
    // cases the output must keep the address it held before.
    EXPECT_EQ(QL_ERR_OUT_OF_MEMORY, ql_alloc_host(&untouched, dim_t(1) << 62));
    EXPECT_EQ(static_cast<void *>(&ptr), untouched);
    EXPECT_NE(std::string::npos, common::lastErrorText().find("Out of host memory"));

    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_alloc_host(&untouched, -1));
    EXPECT_EQ(static_cast<void *>(&ptr), untouched);
}

}  // namespace
