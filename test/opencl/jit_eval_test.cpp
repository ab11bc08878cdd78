// Evaluation of expression trees on the device: both kernel shapes, the
// per-device cache (one build per kernel name), shared subtrees, failures
// and outputs without elements.
#include "jit_test_util.hpp"

#include "jit/Node.hpp"
#include "jit/ScalarNode.hpp"
#include "interop.hpp"
#include <tables/optypes.hpp>
#include "platform.hpp"

#include <core/err_common.hpp>

#include <algorithm>
#include <functional>
#include <numeric>
#include <thread>

using namespace jittest;

namespace {

template <typename T>
std::vector<T> iota(size_t n, T start = 0) {
    std::vector<T> v(n);
    std::iota(v.begin(), v.end(), start);
    return v;
}

bool marksClear(JIT::Node &node) {
    return !node.paramsWritten() && !node.indexWritten() && !node.statementWritten();
}

}  // namespace

TEST(JitEval, MillionElementsInTheLinearForm) {
    const size_t n = 1000000;
    const std::vector<float> a = iota<float>(n), b(n, 0.5f);
    const ql::dim4 dims(dim_t(n), 1, 1, 1);
    const Array<float> A = upload(a), B = upload(b);
    const Array<float> two = scalarNodeArray<float>(dims, 2.f);
    const Array<float> r =
        binaryOp<float, float, ql_add_t>(binaryOp<float, float, ql_mul_t>(A, B, dims), two, dims);
    EXPECT_TRUE(r.expressionNode()->linearAccess(dims.get()));
    r.expressionNode()->clearMarks();
    const std::vector<float> got = download(r);
    for (size_t i = 0; i < n; i += 997) ASSERT_EQ(got[i], a[i] * 0.5f + 2.f) << i;
    EXPECT_EQ(got[n - 1], a[n - 1] * 0.5f + 2.f);
}

TEST(JitEval, FourDimensionsInTheGeneralForm) {
    // 100x100x3x2 minus a 100x1x3x1 operand broadcast along dimensions 1 and 3.
    const ql::dim4 dims(100, 100, 3, 2), bdims(100, 1, 3, 1);
    const std::vector<int> a = iota<int>(size_t(dims.elements())), b = iota<int>(300, 7);
    const Array<int> A = upload(a, dims), B = upload(b, bdims);
    const Array<int> r = binaryOp<int, int, ql_sub_t>(A, B, dims);
    EXPECT_FALSE(r.expressionNode()->linearAccess(dims.get()));
    r.expressionNode()->clearMarks();
    const std::vector<int> got = download(r);
    for (dim_t l = 0; l < 2; l++)
        for (dim_t k = 0; k < 3; k++)
            for (dim_t j = 0; j < 100; j++)
                for (dim_t i = 0; i < 100; i++) {
                    const size_t at = size_t(((l * 3 + k) * 100 + j) * 100 + i);
                    ASSERT_EQ(got[at], a[at] - b[size_t(k * 100 + i)])
                        << "(" << i << ", " << j << ", " << k << ", " << l << ")";
                }
}

TEST(JitEval, OneBuildPerKernelName) {
    const size_t builds = jitProgramBuildCount();
    const size_t kernels = jitCachedKernelCount();
    // The same shape over other buffers, other dims and another constant.
    for (int n : {5, 17, 1000}) {
        const ql::dim4 dims(n, 1, 1, 1);
        const Array<float> a = upload(iota<float>(size_t(n), float(n)));
        const Array<float> c = scalarNodeArray<float>(dims, float(n));
        const std::vector<float> got = download(binaryOp<float, float, ql_hypot_t>(a, c, dims));
        EXPECT_FLOAT_EQ(got[0], std::hypot(float(n), float(n))) << n;
    }
    EXPECT_EQ(jitProgramBuildCount(), builds + 1);
    EXPECT_EQ(jitCachedKernelCount(), kernels + 1);

    // Another output type is another shape.
    const Array<double> d = upload(std::vector<double>{3, 4});
    download(binaryOp<double, double, ql_hypot_t>(d, d, d.dims()));
    EXPECT_EQ(jitProgramBuildCount(), builds + 2);
}

// Pairs of trees that differ in one part only: a leaf's type, a constant's
// type, the operation, a shared leaf against two leaves of the same type, and
// a broadcast leaf against a full one. Each pair has two names, and
// evaluating them in turn on one thread (where the thread's own table of
// kernels answers from the second round on) gives each tree its own values.
TEST(JitEval, TreesThatDifferInOnePartNeverShareAKernel) {
    constexpr size_t n = 20;
    const ql::dim4 dims(dim_t(n), 1, 1, 1);
    const std::vector<float> av = iota<float>(n, 1.f), bv = iota<float>(n, 100.f);
    const Array<float> a = upload(av), b = upload(bv), b1 = upload(std::vector<float>{7.f});
    const Array<int> ints = upload(std::vector<int>(n, -1));
    const Array<unsigned> uints = upload(std::vector<unsigned>(n, 0xffffffffu));
    using Tree = std::function<Array<float>()>;
    using Expect = std::function<float(size_t)>;
    struct Side {
        Tree tree;
        Expect expect;
    };
    struct Case {
        const char *differs;
        Side first, second;
    };
    const auto add = [&](const Array<float> &l, const Array<float> &r) {
        return binaryOp<float, float, ql_add_t>(l, r, dims);
    };
    const Case cases[] = {
        {"a leaf's type",
         {[&] { return add(a, castTo<float, int>(ints)); }, [&](size_t i) { return av[i] - 1.f; }},
         {[&] { return add(a, castTo<float, unsigned>(uints)); },
          [&](size_t i) { return av[i] + 4294967295.f; }}},
        {"a constant's type",
         {[&] { return add(a, castTo<float, double>(scalarNodeArray<double>(dims, 2.5))); },
          [&](size_t i) { return av[i] + 2.5f; }},
         {[&] { return add(a, castTo<float, int>(scalarNodeArray<int>(dims, 2))); },
          [&](size_t i) { return av[i] + 2.f; }}},
        {"the operation",
         {[&] { return add(a, b); }, [&](size_t i) { return av[i] + bv[i]; }},
         {[&] { return binaryOp<float, float, ql_sub_t>(a, b, dims); },
          [&](size_t i) { return av[i] - bv[i]; }}},
        {"a shared leaf",
         {[&] { return add(a, a); }, [&](size_t i) { return av[i] + av[i]; }},
         {[&] { return add(a, b); }, [&](size_t i) { return av[i] + bv[i]; }}},
        {"a broadcast leaf",
         {[&] { return add(a, b1); }, [&](size_t i) { return av[i] + 7.f; }},
         {[&] { return add(a, b); }, [&](size_t i) { return av[i] + bv[i]; }}},
    };
    const auto nameOf = [&](const Array<float> &r) {
        JIT::Node_ptr root = r.expressionNode();
        const std::string text =
            jitNameText(root.get(), jitShape(root.get(), dims.get(), cpuKernelForms()));
        root->clearMarks();
        return text;
    };
    for (const Case &c : cases) {
        EXPECT_NE(nameOf(c.first.tree()), nameOf(c.second.tree())) << c.differs;
        for (int round = 0; round < 3; round++)
            for (const Side *side : {&c.first, &c.second}) {
                const std::vector<float> got = download(side->tree());
                for (size_t i = 0; i < n; i++)
                    ASSERT_EQ(got[i], side->expect(i))
                        << c.differs << ", round " << round << ", element " << i;
            }
    }
}

// Two trees whose tags hold the same digits: the root adds the nodes 123 and
// 1231 of a chain in one and the nodes 1231 and 231 in the other, and every
// other node has the same tag in both. Each has its name and its kernel, on a
// thread that has just launched the other tree's (its own table of kernels)
// and on a thread that has launched nothing (the shared cache).
TEST(JitEval, TreesWhoseNumbersRunTogetherNeverShareAKernel) {
    const std::vector<float> xv = {0.5f, -2.f};
    const Array<float> x = upload(xv);
    // chain[k] = x + (k - 1) is numbered k: x is 0, the constant 1 is 1.
    const auto sumOf = [&](int lhs, int rhs) {
        const auto add = [](JIT::Node_ptr l, JIT::Node_ptr r) {
            return std::make_shared<JIT::BinaryNode>("float", "S", "__add", l, r, ql_add_t);
        };
        const JIT::Node_ptr one = std::make_shared<JIT::ScalarNode<float>>(1.f);
        std::vector<JIT::Node_ptr> chain = {x.expressionNode(), one};
        while (int(chain.size()) <= std::max(lhs, rhs))
            chain.push_back(add(chain.size() == 2 ? chain[0] : chain.back(), one));
        return add(chain[size_t(lhs)], chain[size_t(rhs)]);
    };
    const auto nameOf = [&](const JIT::Node_ptr &root) {
        const std::string text =
            jitNameText(root.get(), jitShape(root.get(), x.dims().get(), cpuKernelForms()));
        root->clearMarks();
        return text;
    };
    // Evaluated at once: the tree is far past the length limit.
    const auto valuesOf = [&](int lhs, int rhs) {
        return download(arrayFromNode<float>(x.dims(), sumOf(lhs, rhs)));
    };
    const auto expected = [&](int lhs, int rhs) {
        std::vector<float> v;
        for (float e : xv) v.push_back((e + float(lhs - 1)) + (e + float(rhs - 1)));
        return v;
    };
    const std::string name = nameOf(sumOf(123, 1231));
    EXPECT_TRUE(name != nameOf(sumOf(1231, 231)))
        << "both trees are named ..." << name.substr(name.size() - 40);

    std::vector<float> first, second, fresh;
    std::thread one([&] {
        first = valuesOf(123, 1231);
        second = valuesOf(1231, 231);
    });
    one.join();
    std::thread other([&] { fresh = valuesOf(1231, 231); });
    other.join();
    EXPECT_EQ(first, expected(123, 1231));
    EXPECT_EQ(second, expected(1231, 231)) << "after the other tree on the same thread";
    EXPECT_EQ(fresh, expected(1231, 231)) << "on a thread of its own";
}

TEST(JitEval, SharedSubtreeIsComputedOnce) {
    const Array<float> a = upload(std::vector<float>{1, 2, 3}),
                       b = upload(std::vector<float>{4, 5, 6});
    const Array<float> s = binaryOp<float, float, ql_mul_t>(a, b, a.dims());
    const Array<float> r = binaryOp<float, float, ql_add_t>(s, s, a.dims());

    JIT::Node_ptr root = r.expressionNode();
    bool isDouble = false;
    const std::string name = jitKernelName(root.get(), true, isDouble);
    const std::string src = jitKernelSource(name, root.get(), true);
    root->clearMarks();
    size_t muls = 0;
    for (size_t at = src.find("__mul("); at != std::string::npos; at = src.find("__mul(", at + 1))
        muls++;
    EXPECT_EQ(muls, 1u) << src;
    EXPECT_NE(src.find("float val3 = __add(val2, val2);"), std::string::npos) << src;

    unsigned nodes = 0, buffers = 0, bytes = 0;
    root->measureTree(nodes, buffers, bytes);
    root->clearMarks();
    EXPECT_EQ(nodes, 4u);
    EXPECT_EQ(buffers, 2u);
    EXPECT_EQ(download(r), (std::vector<float>{8, 20, 36}));
}

TEST(JitEval, BuildFailureIsReportedClearedAndRetried) {
    const Array<float> a = upload(std::vector<float>{1, 2});
    // An id no operation has, so the kernel's name is its own and no cached
    // kernel of a real tree answers for it. It stays within the values the
    // enumeration can hold (0 to 127): others would be undefined in C++.
    const auto unusedId = static_cast<ql_op_t>(127);
    JIT::Node_ptr bad = std::make_shared<JIT::UnaryNode>("float", "S", "__no_such_function",
                                                         a.expressionNode(), unusedId);
    const size_t kernels = jitCachedKernelCount();
    for (int attempt = 1; attempt <= 2; attempt++) {
        const Array<float> r = arrayFromNode<float>(a.dims(), bad);
        try {
            r.eval();
            ADD_FAILURE() << "attempt " << attempt << ": the build should fail";
        } catch (const common::QlError &err) {
            EXPECT_EQ(err.errorCode(), QL_ERR_INTERNAL) << attempt;
            EXPECT_NE(std::string(err.what()).find("clBuildProgram"), std::string::npos)
                << err.what();
        }
        EXPECT_FALSE(r.isEvaluated()) << attempt;
        EXPECT_TRUE(marksClear(*bad)) << attempt;
        EXPECT_TRUE(marksClear(*a.expressionNode())) << attempt;
        EXPECT_EQ(jitCachedKernelCount(), kernels) << "nothing of a failed build is cached";
    }
}

TEST(JitEval, EmptyOutputEnqueuesNothing) {
    const ql::dim4 empty(0, 1, 1, 1);
    const size_t kernels = jitCachedKernelCount();
    const Array<float> a = scalarNodeArray<float>(empty, 1.f);
    const Array<float> r = binaryOp<float, float, ql_add_t>(a, a, empty);
    EXPECT_NO_THROW(r.eval());
    EXPECT_TRUE(r.isEvaluated());
    EXPECT_TRUE(download(r).empty());
    EXPECT_EQ(jitCachedKernelCount(), kernels) << "no kernel was built or launched";
}

TEST(JitEval, EachDeviceBuildsItsOwnKernels) {
    // A second context on the same device stands in for a second device.
    const int first = activeDeviceIndex();
    cl::Device device = deviceAt(first);
    cl::Context context(device);
    cl::CommandQueue queue(context, device);
    addDeviceContext(device(), context(), queue());
    const int second = getDeviceCount() - 1;
    ASSERT_NE(second, first);

    // The same tree shape, evaluated twice on the active device.
    auto evaluateTwice = [] {
        for (int i = 0; i < 2; i++) {
            const Array<float> a = upload(std::vector<float>{1, 2, 3});
            const Array<float> r = binaryOp<float, float, ql_atan2_t>(
                unaryOp<float, float, ql_cbrt_t>(a), a, a.dims());
            EXPECT_FLOAT_EQ(download(r)[0], std::atan2(1.f, 1.f));
        }
    };
    evaluateTwice();
    const size_t firstBuilds = jitProgramBuildCount();

    setDevice(second);
    EXPECT_EQ(jitProgramBuildCount(), 0u);
    evaluateTwice();
    EXPECT_EQ(jitProgramBuildCount(), 1u);

    setDevice(first);
    evaluateTwice();
    EXPECT_EQ(jitProgramBuildCount(), firstBuilds);
    removeDeviceContext(device(), context());
}
