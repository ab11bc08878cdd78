// Casts of CUDA arrays: lazy cast nodes evaluated inside fused kernels.
// They run on the host stand-in, whose launch log and fault injection they use.
#if __has_include(<cudahost/control.hpp>)
#include "device_fixture.hpp"

#include <Array.hpp>
#include <cast.hpp>
#include <core/err_common.hpp>
#include <types.hpp>

#include <cuda_jit_host.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace cuda;

// Casting to the same type returns the same buffer, while other casts only record a node that is
// computed when the result is read or evaluated. The tests therefore check state before and after
// that moment, along with values, kernel launches and errors.
class JitCast : public devtest::SimulatedMachine {};

// Copies an array to the host. Reading a pending array makes it run its kernel first, so calling
// this is what triggers the launch counted below.
template <typename T>
std::vector<T> read(const Array<T> &a) {
    std::vector<T> host(static_cast<size_t>(a.elements()));
    const T *ptr = a.get();
    cudaMemcpy(host.data(), ptr, host.size() * sizeof(T), cudaMemcpyDeviceToHost);
    return host;
}

TEST_F(JitCast, SameTypeSharesTheBuffer) {
    const std::vector<float> v = {1, 2, 3};
    Array<float> a = arrayFromHostData<float>(ql::dim4(3, 1, 1, 1), v.data());
    Array<float> b = castTo<float, float>(a);
    EXPECT_TRUE(b.isEvaluated());
    EXPECT_EQ(b.getBuffer().get(), a.getBuffer().get());
}

TEST_F(JitCast, ConvertsLazilyWithTheLibraryRules) {
    // As int, fractions are cut towards zero and 3e9 stops at the largest int. As uchar, -2.7
    // becomes 0, and 300.5 becomes 300, then 300 - 256 = 44.
    const std::vector<float> v = {2.7f, -2.7f, 3e9f, 300.5f};
    Array<float> a = arrayFromHostData<float>(ql::dim4(4, 1, 1, 1), v.data());
    Array<int> i = castTo<int, float>(a);
    Array<uchar> u = castTo<uchar, float>(a);  // 3e9 keeps its low 8 bits: 0
    EXPECT_FALSE(i.isEvaluated());
    EXPECT_EQ(read(i), (std::vector<int>{2, -2, 2147483647, 300}));
    EXPECT_EQ(read(u), (std::vector<uchar>{2, 0, 0, 44}));
    Array<cfloat> c = castTo<cfloat, double>(castTo<double, float>(a));
    // Exact comparison holds because double represents every float value, so the detour through it
    // loses nothing.
    EXPECT_EQ(read(c)[1].x, -2.7f);
}

TEST_F(JitCast, CastOfAPendingExpressionIsOneKernel) {
    const std::vector<int> v = {1, 2, 3, 4};
    Array<int> a = arrayFromHostData<int>(ql::dim4(4, 1, 1, 1), v.data());
    JIT::NodeHandle sum(new JIT::BinaryNode("i32", "I", binaryFuncName<int>("___add"),
                                            a.expressionNode(), a.expressionNode(), 0));
    Array<int> twice = arrayFromNode<int>(ql::dim4(4, 1, 1, 1), sum);
    Array<double> half = castTo<double, int>(twice);
    // Taken just before the read, since the test needs the difference and not the total.
    const size_t launches = qljitLaunchCount();
    EXPECT_EQ(read(half), (std::vector<double>{2, 4, 6, 8}));
    EXPECT_EQ(qljitLaunchCount(), launches + 1);
    // The addition was computed inside the cast's kernel, so its own result was never stored.
    EXPECT_FALSE(twice.isEvaluated());
}

TEST_F(JitCast, ComplexToRealFailsWhenEvaluated) {
    const std::vector<cfloat> v = {{1, 2}};
    Array<cfloat> a = arrayFromHostData<cfloat>(ql::dim4(1, 1, 1, 1), v.data());
    Array<float> r = castTo<float, cfloat>(a);  // making the node succeeds
    ::testing::internal::CaptureStdout();
    try {
        // The unsupported conversion surfaces only here, when the kernel is needed.
        r.eval();
        ADD_FAILURE() << "no error";
    } catch (const common::QlError &e) {
        EXPECT_EQ(e.errorCode(), QL_ERR_INTERNAL);
    }
    ::testing::internal::GetCapturedStdout();
    // A failed evaluation must leave the array pending, not marked as holding a result.
    EXPECT_FALSE(r.isEvaluated());
}

}  // namespace

#endif
