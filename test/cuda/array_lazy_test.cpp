// Pending CUDA arrays: when a new expression is evaluated at once, and what
// evaluation does to the array and to the arrays that share its tree.
// They run on the host stand-in, whose launch log and fault injection they use.
#if __has_include(<cudahost/control.hpp>)
#include "array_test_util.hpp"
#include "device_fixture.hpp"

#include <jit/Node.hpp>
#include <jit/types.hpp>
#include <platform.hpp>

#include <cstdlib>

using namespace arraytest;
using cuda::Array;
using cuda::JIT::NodeHandle;

namespace {

// Tests here change an environment variable that outlives them in the process, so it is removed
// first and the switches are reset after it. Without both steps a limit set by one test would
// reach the next.
class LazyArrayTest : public CudaArrayTest {
  protected:
    void TearDown() override {
        unsetenv("QL_CUDA_MAX_JIT_LEN");
        cuda::testing::resetEnvironmentSwitches();
        CudaArrayTest::TearDown();
    }
};

// Joins two expressions under a new float addition node, which the returned handle holds. The
// operands are passed as handles, so one node can serve in several places of a tree.
NodeHandle add(NodeHandle lhs, NodeHandle rhs) {
    return NodeHandle(
        new cuda::JIT::BinaryNode(cuda::irTypeName<float>(), cuda::typeLetter<float>(true),
                                  cuda::binaryFuncName<float>("___add"), lhs, rhs, 0));
}

// x + c + c + ... with one shared constant: 2 + additions distinct nodes.
Array<float> sumChain(const Array<float> &x, int additions) {
    // The same handle goes into each addition, so the constant is one node however often it is
    // used. With the leaf of x, 18 additions make 20 nodes, and each element grows by 18.
    NodeHandle c = cuda::constantArray<float>(x.dims(), 1.0f).expressionNode();
    NodeHandle root = x.expressionNode();
    for (int i = 0; i < additions; i++) root = add(root, c);
    return cuda::arrayFromNode<float>(x.dims(), root);
}

TEST_F(LazyArrayTest, ConstantHoldsNoBufferUntilItIsRead) {
    Array<float> c = cuda::constantArray<float>(d4(3, 3), 2.5f);
    EXPECT_FALSE(c.isEvaluated());
    EXPECT_FALSE(c.getBuffer());
    // Reading the pointer is what evaluates the constant. The second get() must return the same
    // address, so the evaluation happens once.
    float *first = c.get();
    EXPECT_TRUE(c.isEvaluated());
    EXPECT_EQ(first, c.get());
    EXPECT_TRUE(sameValues(std::vector<float>(9, 2.5f), hostValues(c)));
}

TEST_F(LazyArrayTest, TreesLongerThanTheLimitAreEvaluatedAtOnce) {
    const std::vector<float> values = sequence<float>(4);
    Array<float> x = cuda::arrayFromHostData<float>(d4(4), values.data());
    // The two sums sit on either side of the default limit: a tree of 20 nodes stays pending and
    // one of 21 does not.
    EXPECT_FALSE(sumChain(x, 18).isEvaluated());  // 20 nodes
    Array<float> over = sumChain(x, 19);          // 21 nodes
    EXPECT_TRUE(over.isEvaluated());
    std::vector<float> expected(values);
    // Nineteen additions of 1 turn 1, 2, 3, 4 into 20, 21, 22, 23.
    for (float &v : expected) v += 19;
    EXPECT_TRUE(sameValues(expected, hostValues(over)));
}

// With a limit of 0 even a single constant node is too long. With -1 a tree of 42 nodes stays
// pending, far past the default. The switches are reset after each setenv so that the new value
// takes effect.
TEST_F(LazyArrayTest, LimitOfZeroEvaluatesEveryExpression) {
    setenv("QL_CUDA_MAX_JIT_LEN", "0", 1);
    cuda::testing::resetEnvironmentSwitches();
    EXPECT_TRUE(cuda::constantArray<int>(d4(2), 7).isEvaluated());
    setenv("QL_CUDA_MAX_JIT_LEN", "-1", 1);
    cuda::testing::resetEnvironmentSwitches();
    // The elements of x are never set, which does not matter because the sum is only asked for its
    // state.
    Array<float> x = cuda::emptyArray<float>(d4(2));
    EXPECT_FALSE(sumChain(x, 40).isEvaluated());
}

TEST_F(LazyArrayTest, CopiesOfAPendingArrayEvaluateIntoBuffersOfTheirOwn) {
    Array<float> x = cuda::arrayFromHostData<float>(d4(3), sequence<float>(3).data());
    Array<float> a = sumChain(x, 2);
    // The copy is made while the tree is still pending. Evaluating a therefore leaves b pending,
    // and b later runs the same tree into a second buffer with equal values.
    Array<float> b = a;
    a.eval();
    EXPECT_TRUE(a.isEvaluated());
    EXPECT_FALSE(b.isEvaluated());
    b.eval();
    EXPECT_NE(a.getBuffer(), b.getBuffer());
    EXPECT_TRUE(sameValues(hostValues(a), hostValues(b)));
}

TEST_F(LazyArrayTest, PendingExpressionSeesAWriteIntoItsBuffer) {
    Array<float> a = cuda::arrayFromHostData<float>(d4(3), sequence<float>(3).data());
    // The tree refers to the buffer of a and holds no snapshot of it. The write comes before b is
    // evaluated, so b reads 10, 20, 30 and adds 1.
    Array<float> b = sumChain(a, 1);
    const std::vector<float> fresh = {10, 20, 30};
    cuda::writeHostDataArray(a, fresh.data(), 3 * sizeof(float));
    EXPECT_TRUE(sameValues(std::vector<float>{11, 21, 31}, hostValues(b)));
}

TEST_F(LazyArrayTest, PendingInputsOfCopiesAreEvaluatedFirst) {
    Array<float> x = cuda::arrayFromHostData<float>(d4(2, 2), sequence<float>(4).data());
    Array<float> pending = sumChain(x, 1);
    // The packed copy evaluates its source in place, so pending itself has a buffer afterwards.
    Array<float> packed = cuda::copyArray(pending);
    EXPECT_TRUE(pending.isEvaluated());
    EXPECT_TRUE(sameValues(std::vector<float>{2, 3, 4, 5}, hostValues(packed)));

    Array<float> pending2 = sumChain(x, 2);
    Array<int> out = cuda::emptyArray<int>(d4(2, 2));
    // The converting form, which writes into an existing array, must also evaluate its source: 1
    // to 4 plus 2 gives 3 to 6 as integers.
    cuda::copyArray<float, int>(out, pending2);
    EXPECT_TRUE(sameValues(std::vector<int>{3, 4, 5, 6}, hostValues(out)));
}

// An array lives on the device that is active when it is evaluated.
class LazyArrayOnTwoDevices : public devtest::SimulatedMachine {};

TEST_F(LazyArrayOnTwoDevices, EvaluationTagsTheActiveDevice) {
    devtest::useDevices(
        {devtest::device("first", size_t(1) << 30), devtest::device("second", size_t(1) << 30)});
    ASSERT_EQ(2, cuda::getDeviceCount());
    cuda::setDevice(0);
    {
        Array<float> c = cuda::constantArray<float>(d4(4), 3.0f);
        EXPECT_EQ(0, c.deviceIndex());
        cuda::setDevice(1);
        // While pending, the array reported device 0, the active one at its creation. Evaluation
        // under device 1 changes the tag.
        c.eval();
        EXPECT_EQ(1, c.deviceIndex());
        EXPECT_TRUE(sameValues(std::vector<float>(4, 3.0f), hostValues(c)));
        // A view keeps its parent's device whatever is active.
        cuda::setDevice(0);
        EXPECT_EQ(1, cuda::subArray(c, {seq(0, 1)}, false).deviceIndex());
        // Device 1 is made active again before c goes out of scope, so c is released under the
        // device that holds its buffer. Device 0 is restored only after that.
        cuda::setDevice(1);
    }
    cuda::setDevice(0);
}

}  // namespace

#endif
