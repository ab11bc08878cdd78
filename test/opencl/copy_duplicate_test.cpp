// Duplication of OpenCL arrays into compact buffers and reading them back to
// the host, for every element type and every kind of layout: compact arrays
// and dense slices (one buffer copy or read), strided, reversed and
// four-dimensional views (the strided copy kernel), pending expressions and
// arrays without elements; and the conversion of OpenCL failures of the
// direct buffer calls.
#include "copy_helpers.hpp"

#include <core/err_common.hpp>
#include <err_opencl.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace copytest;

namespace {

// Offset and strides count elements of the parent's buffer, not bytes, so one table serves element
// types of every size.
struct ViewCase {
    const char *name;
    ql::dim4 parent;
    ql::dim4 dims;
    dim_t offset;
    ql::dim4 strides;
};

// Each row must keep its last element inside the parent. The four-dimensional block starts at
// coordinate (1, 1, 1, 1), which is position 218, and ends at 218 + 4 + 3 * 7 + 2 * 42 + 168 = 495
// of 504 elements. Reversed columns start at 20 and step by -8, so they visit columns 5, 3 and 1
// of the parent, each read upward.
const ViewCase kViews[] = {
    {"compact", {1000, 1, 1, 1}, {1000, 1, 1, 1}, 0, {1, 1000, 1000, 1000}},
    {"column of a matrix", {10, 5, 1, 1}, {10, 1, 1, 1}, 20, {1, 10, 50, 50}},
    {"columns 2 and 3", {5, 4, 1, 1}, {5, 2, 1, 1}, 10, {1, 5, 10, 10}},
    {"every second element", {2005, 1, 1, 1}, {1000, 1, 1, 1}, 5, {2, 2000, 2000, 2000}},
    {"3 x 5 block of 7 x 7", {7, 7, 1, 1}, {3, 5, 1, 1}, 15, {1, 7, 49, 49}},
    {"row of a matrix", {5, 4, 1, 1}, {1, 4, 1, 1}, 2, {1, 5, 20, 20}},
    {"four-dimensional block", {7, 6, 4, 3}, {5, 4, 3, 2}, 1 + 7 + 42 + 168, {1, 7, 42, 168}},
    {"reversed vector", {10, 1, 1, 1}, {10, 1, 1, 1}, 9, {-1, 10, 10, 10}},
    {"reversed columns", {4, 6, 1, 1}, {4, 3, 1, 1}, 20, {1, -8, -24, -24}},
};

template <typename T>
class CopyDuplicate : public ::testing::Test {};
TYPED_TEST_SUITE(CopyDuplicate, GTestTypes);

TYPED_TEST(CopyDuplicate, ViewsDuplicateAndReadBackInDimensionOrder) {
    using T = TypeParam;
    for (const ViewCase &c : kViews) {
        SCOPED_TRACE(c.name);
        // Real values repeat only after 101 positions, so a read that is off by one element or one
        // column meets a different value.
        const std::vector<T> host = sequence<T>(c.parent.elements());
        const opencl::Array<T> parent = fromHost(c.parent, host);
        const opencl::Array<T> view = viewOf(parent, c.dims, c.offset, c.strides);
        // The reference walks the same offset and strides on the host, independently of the device
        // paths under test.
        const std::vector<T> expected = gather(host, c.dims, c.offset, c.strides);

        const opencl::Array<T> dup = opencl::copyArray(view);
        EXPECT_TRUE(dup.dims() == c.dims);
        // The layout of the view must not carry over: the 3 x 5 block has strides {1, 7, 49, 49},
        // its duplicate {1, 3, 15, 15} from offset 0.
        EXPECT_EQ(0, dup.getOffset());
        EXPECT_TRUE(dup.strides() == compactStrides(c.dims));
        EXPECT_TRUE(dup.isOwner());
        // This holds for the compact case too, where the view covers the whole parent and sharing
        // its buffer would give the same values.
        EXPECT_NE(dup.getBuffer(), parent.getBuffer());
        EXPECT_TRUE(sameValues(expected, toHost(dup)));
        // Here the view is read directly, so the read-back itself has to put a non-compact layout
        // into dimension order.
        EXPECT_TRUE(sameValues(expected, toHost(view)));
    }
}

TYPED_TEST(CopyDuplicate, EmptyArraysCopyAndReadNothing) {
    using T = TypeParam;
    // One extent is 0 and another 3: the element count, not a single extent, decides that there is
    // nothing to copy.
    const opencl::Array<T> empty = opencl::emptyArray<T>(dimsOf(0, 3, 1, 1));
    const opencl::Array<T> dup = opencl::copyArray(empty);
    EXPECT_EQ(0, dup.elements());
    EXPECT_TRUE(dup.dims() == empty.dims());
    // A read would refuse the null host pointer.
    EXPECT_NO_THROW(opencl::copyData(static_cast<T *>(nullptr), empty));
    EXPECT_NO_THROW(opencl::copyData(static_cast<T *>(nullptr), dup));
}

// The duplicate is overwritten with zeros through its own buffer; if the two arrays shared
// storage, the parent would read back as zeros as well. The size passed to the write is in bytes,
// 12 * 4 = 48.
TEST(CopyDuplicateFloat, ResultNeverAliasesTheInput) {
    const std::vector<float> host = sequence<float>(12);
    const opencl::Array<float> parent = fromHost(dimsOf(12), host);
    opencl::Array<float> dup = opencl::copyArray(parent);
    const std::vector<float> zeros(12, 0.0f);
    opencl::writeHostDataArray(dup, zeros.data(), zeros.size() * sizeof(float));
    EXPECT_TRUE(sameValues(zeros, toHost(dup)));
    EXPECT_TRUE(sameValues(host, toHost(parent)));
}

// Copying takes the pending array by const reference and still leaves it evaluated, so its result
// is kept and a later use need not compute it again. The buffers are compared only after that,
// when both arrays have one.
TEST(CopyDuplicateFloat, PendingExpressionIsEvaluatedOnceAndCopied) {
    const opencl::Array<float> pending = opencl::constantArray<float>(dimsOf(6, 2), 3.5f);
    ASSERT_FALSE(pending.isEvaluated());
    const opencl::Array<float> dup = opencl::copyArray(pending);
    EXPECT_TRUE(pending.isEvaluated());
    EXPECT_NE(dup.getBuffer(), pending.getBuffer());
    const std::vector<float> expected(12, 3.5f);
    EXPECT_TRUE(sameValues(expected, toHost(dup)));

    // Reading to the host evaluates a pending array in the same way, and the second read has to
    // give the same values from the stored result.
    const opencl::Array<float> again = opencl::constantArray<float>(dimsOf(6, 2), 1.25f);
    EXPECT_TRUE(sameValues(std::vector<float>(12, 1.25f), toHost(again)));
    EXPECT_TRUE(again.isEvaluated());
    EXPECT_TRUE(sameValues(std::vector<float>(12, 1.25f), toHost(again)));
}

// Runs f and returns what the function interface's catch-all makes of its
// failure: the code, with the stored text in text.
template <typename F>
ql_err codeOf(F &&f, std::string &text) {
    try {
        f();
    } catch (...) {
        // The code has to be taken inside the handler, while the exception is still the current
        // one, because the call receives no argument to tell it which failure is meant. The text
        // is fetched after it.
        const ql_err code = common::exceptionToCode();
        text = common::lastErrorText();
        return code;
    }
    // Reached only if f did not throw; text then keeps what the caller put in it.
    return QL_SUCCESS;
}

// The same failure is examined twice: first as the exception object, with its exact message, then
// as the code and text that codeOf obtains from it. Only QlError is caught in the first part, so
// an exception of another type would escape and fail the test.
TEST(CopyErrors, FailedHostReadIsAnOpenCLError) {
    const opencl::Array<int> arr = fromHost(dimsOf(4), sequence<int>(4));
    try {
        opencl::copyData(static_cast<int *>(nullptr), arr);
        FAIL() << "a read into a null pointer succeeded";
    } catch (const common::QlError &err) {
        EXPECT_EQ(QL_ERR_INTERNAL, err.errorCode());
        EXPECT_STREQ("OpenCL Error (-30): Invalid Value when calling clEnqueueReadBuffer",
                     err.what());
    }
    std::string text;
    EXPECT_EQ(QL_ERR_INTERNAL,
              codeOf([&] { opencl::copyData(static_cast<int *>(nullptr), arr); }, text));
    EXPECT_NE(std::string::npos, text.find("OpenCL Error (-30): Invalid Value"));
}

// The offset of 2^24 floats lies 64 MiB into a buffer requested for 10 floats, so
// clEnqueueCopyBuffer rejects the region. The view is built outside codeOf: its construction must
// accept the layout, and the error has to come from the copy.
TEST(CopyErrors, FailedBufferCopyIsAnOpenCLError) {
    const opencl::Array<float> parent = fromHost(dimsOf(10), sequence<float>(10));
    // A dense layout that reaches past the end of its buffer.
    const opencl::Array<float> past =
        viewOf(parent, dimsOf(10), dim_t(1) << 24, dimsOf(1, 10, 10, 10));
    std::string text;
    EXPECT_EQ(QL_ERR_INTERNAL, codeOf([&] { (void)opencl::copyArray(past); }, text));
    EXPECT_NE(std::string::npos,
              text.find("OpenCL Error (-30): Invalid Value when calling clEnqueueCopyBuffer"))
        << text;
}

}  // namespace
