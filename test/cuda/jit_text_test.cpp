// The walks of the JIT nodes, the kernel-name texts and the kernel text.
#include "jit_test_util.hpp"

#include <jit/kernel_text.hpp>
#include <types.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace jittest;
using cuda::JIT::DeclarationSet;

// Walks of one evaluation up to the statements, on a cache miss.
struct Emitted {
    std::string params, paramTypes, index, calls;
    DeclarationSet decls;
};

// Ids must be assigned first, by jitNameText or assignIds, since parameter and value names carry
// them. The linear flag has to be the same for all three walks: the index code defines the %idxN
// that general loads use, while linear loads use the common %idx.
Emitted emit(cuda::JIT::Node &root, bool linear) {
    std::stringstream params, types, index, calls;
    Emitted e;
    root.declareParams(params, types, linear);
    root.emitIndexCode(index, linear);
    root.emitCalls(calls, e.decls, linear);
    e.params = params.str();
    e.paramTypes = types.str();
    e.index = index.str();
    e.calls = calls.str();
    return e;
}

TEST(JitNodes, SumOfTwoFloatBuffers) {
    float a[10], b[10];
    NodeHandle la = buffer(a), lb = buffer(b);
    NodeHandle sum = binary<float, float>("___add", la, lb, 0);

    // After the prefix, a leaf is written as type letter and id, an inner node as operation id,
    // operand ids, own id and result letter. So 00n00n01n02S is operation 0 on nodes 0 and 1,
    // giving node 2 of type S.
    EXPECT_EQ(cuda::jitNameText(sum.get(), true), "L_S_S00_S01_00n00n01n02S");
    // Operands are numbered before the node that uses them, left before right.
    EXPECT_EQ(la->id(), 0);
    EXPECT_EQ(lb->id(), 1);
    EXPECT_EQ(sum->id(), 2);

    Emitted e = emit(*sum, true);
    EXPECT_EQ(e.params, "float* %in0,\nfloat* %in1,\n");
    EXPECT_EQ(e.paramTypes, "float*,\nfloat*,\n");
    EXPECT_EQ(e.index, "");
    EXPECT_EQ(e.calls,
              "%inIdx0 = getelementptr inbounds float, float* %in0, i64 %idx\n"
              "%val0 = load float, float* %inIdx0\n\n"
              "%inIdx1 = getelementptr inbounds float, float* %in1, i64 %idx\n"
              "%val1 = load float, float* %inIdx1\n\n"
              "%val2 = call float @_Z6___addff(float %val0, float %val1)\n");
    ASSERT_EQ(e.decls.size(), 1u);
    EXPECT_EQ(e.decls.begin()->first, "declare float @_Z6___addff(float , float)\n");

    std::vector<void *> args;
    sum->pushArgs(args, true);
    ASSERT_EQ(args.size(), 2u);
    // Each entry points to the argument's value, here a pointer variable holding the device
    // address, hence the double indirection. The order must match that of the parameters: %in0 is
    // a, %in1 is b.
    EXPECT_EQ(*static_cast<float **>(args[0]), a);
    EXPECT_EQ(*static_cast<float **>(args[1]), b);
}

TEST(JitNodes, SharedOperandIsOneParameterLoadAndArgument) {
    float x[10];
    NodeHandle lx = buffer(x);
    NodeHandle sum = binary<float, float>("___add", lx, lx, 0);
    EXPECT_EQ(cuda::jitNameText(sum.get(), true), "L_S_S00_00n00n00n01S");
    Emitted e = emit(*sum, true);
    EXPECT_EQ(e.params, "float* %in0,\n");
    EXPECT_EQ(e.calls,
              "%inIdx0 = getelementptr inbounds float, float* %in0, i64 %idx\n"
              "%val0 = load float, float* %inIdx0\n\n"
              "%val1 = call float @_Z6___addff(float %val0, float %val0)\n");
    std::vector<void *> args;
    sum->pushArgs(args, true);
    EXPECT_EQ(args.size(), 1u);

    unsigned nodes = 0, buffers = 0, bytes = 0;
    // The naming, emitting and argument walks left marks set; the measuring should start from an
    // unmarked tree.
    sum->clearMarks();
    sum->measureTree(nodes, buffers, bytes);
    EXPECT_EQ(nodes, 2u);
    EXPECT_EQ(buffers, 1u);
    // Ten floats of 4 bytes, counted once though both operands refer to them.
    EXPECT_EQ(bytes, 40u);
}

TEST(JitNodes, SharedSubtreeIsComputedOnce) {
    float x[10];
    NodeHandle lx = buffer(x);
    NodeHandle sin = unary<float, float>("___sin", lx, 20);
    NodeHandle mul = binary<float, float>("___mul", sin, sin, 2);
    NodeHandle top = binary<float, float>("___add", mul, sin, 0);
    // Operation ids are in hexadecimal, so 20 becomes 14. The sine is used three times but written
    // once; later tags refer to it by its id, 01.
    EXPECT_EQ(cuda::jitNameText(top.get(), true), "L_S_S00_14n00n01S_02n01n01n02S_00n02n01n03S");
    Emitted e = emit(*top, true);
    EXPECT_EQ(e.calls,
              "%inIdx0 = getelementptr inbounds float, float* %in0, i64 %idx\n"
              "%val0 = load float, float* %inIdx0\n\n"
              "%val1 = call float @_Z6___sinf(float %val0)\n"
              "%val2 = call float @_Z6___mulff(float %val1, float %val1)\n"
              "%val3 = call float @_Z6___addff(float %val2, float %val1)\n");
    // Declarations are held once each, in ascending order.
    std::vector<std::string> decls;
    for (const auto &d : e.decls) decls.push_back(d.first);
    EXPECT_EQ(decls, (std::vector<std::string>{"declare float @_Z6___addff(float , float)\n",
                                               "declare float @_Z6___mulff(float , float)\n",
                                               "declare float @_Z6___sinf(float)\n"}));
}

// x = x + x, 64 times: a tree of 65 nodes with 2^64 paths from the root. Every
// walk (measuring, the linear-access check and the clear included) must visit
// each node once to finish at all.
TEST(JitNodes, WalksOfADeeplySharedTreeVisitEachNodeOnce) {
    float x[10];
    std::vector<NodeHandle> chain{buffer(x)};
    for (int i = 0; i < 64; ++i)
        chain.push_back(binary<float, float>("___add", chain.back(), chain.back(), 0));
    unsigned nodes = 0, buffers = 0, bytes = 0;
    chain.back()->measureTree(nodes, buffers, bytes);
    EXPECT_EQ(nodes, 65u);
    EXPECT_EQ(buffers, 1u);
    // With the leaf's own dims the answer is true, so the check can't finish early on a refusal
    // and has to cope with the sharing.
    const dim_t *own = static_cast<cuda::JIT::BufferNode<float> &>(*chain[0]).param().dims;
    EXPECT_TRUE(chain.back()->linearAccess(own));
    std::vector<void *> args;
    chain.back()->pushArgs(args, true);
    chain.back()->clearMarks();
    // The clear starts at the root only, so each link of the chain is checked to show that it got
    // down to the leaf.
    for (size_t i = 0; i < chain.size(); ++i) EXPECT_TRUE(allMarksClear(*chain[i])) << "node " << i;
}

template <typename T>
class JitLetters : public ::testing::Test {};
typedef ::testing::Types<char, cuda::uchar, short, cuda::ushort, int, cuda::uint, float, double,
                         cuda::cdouble, cuda::cfloat, cuda::intl, cuda::uintl>
    AllTypes;
TYPED_TEST_SUITE(JitLetters, AllTypes);

TYPED_TEST(JitLetters, BufferAndConstantGiveDifferentNames) {
    TypeParam data[10] = {};
    NodeHandle twoBuffers = binary<TypeParam, TypeParam>("___add", buffer(data), buffer(data), 0);
    // The two trees differ only in the case of the second leaf's letter: for float, S01 for the
    // buffer against s01 for the constant. With one name for both, a kernel that expects a pointer
    // could be run with a plain value.
    NodeHandle withConstant =
        binary<TypeParam, TypeParam>("___add", buffer(data), scalar(TypeParam{}), 0);
    EXPECT_NE(cuda::jitKernelName(twoBuffers.get(), true),
              cuda::jitKernelName(withConstant.get(), true));
}

TEST(JitNodes, InnerResultTypeEntersTheName) {
    int a[10], b[10];
    auto compare = [&](NodeHandle ca, NodeHandle cb, bool asFloat) {
        return asFloat ? binary<char, float>("___lt", ca, cb, 8)
                       : binary<char, double>("___lt", ca, cb, 8);
    };
    // Both trees have int buffers, equal operation ids and a char root; only the result letters of
    // the inner casts differ, 2en00n01S against 2en00n01D. Without that letter, the float and the
    // double comparison would share a kernel name although their code differs.
    NodeHandle asFloat = compare(unary<float, int>("___mkS", buffer(a), 46),
                                 unary<float, int>("___mkS", buffer(b), 46), true);
    NodeHandle asDouble = compare(unary<double, int>("___mkD", buffer(a), 46),
                                  unary<double, int>("___mkD", buffer(b), 46), false);
    EXPECT_NE(cuda::jitKernelName(asFloat.get(), true), cuda::jitKernelName(asDouble.get(), true));
}

TEST(JitNodes, NamesDependOnShapeNotOnData) {
    float a[10], b[10];
    NodeHandle t1 = binary<float, float>("___add", buffer(a), scalar(1.0f), 0);
    NodeHandle t2 = binary<float, float>("___add", buffer(b), scalar(7.0f), 0);
    const std::string n1 = cuda::jitKernelName(t1.get(), true);
    EXPECT_EQ(n1, cuda::jitKernelName(t2.get(), true));
    // Naming leaves marks on the nodes, so the same tree is cleared before it is named again, here
    // and below.
    t1->clearMarks();
    EXPECT_NE(n1, cuda::jitKernelName(t1.get(), false));
    t1->clearMarks();
    EXPECT_EQ(n1, cuda::jitKernelName(t1.get(), true));  // numbering again gives the same
    EXPECT_EQ(n1, "@KER" + std::to_string(cuda::hashNameText("L_S_S00_s01_00n00n01n02S")));
}

TEST(JitNodes, NumbersFrom256OnTakeThreeDigits) {
    float x[10];
    NodeHandle node = buffer(x);
    // The buffer gets id 0 and the unary nodes 1 to 300, so the last one is 12c in hexadecimal.
    for (int i = 0; i < 300; ++i) node = unary<float, float>("___abs", node, 29);
    const std::string name = cuda::jitNameText(node.get(), true);
    // Operation 29 is 1d, and node 256 has child 255, hence nffn100. The n between the numbers
    // keeps them apart once their widths vary.
    EXPECT_NE(name.find("_1dnffn100S"), std::string::npos) << name.substr(0, 64);
    EXPECT_NE(name.find("_1dn12bn12cS"), std::string::npos);
}

TEST(JitNodes, LinearAccessVotes) {
    float x[24];
    const dim_t out[4] = {4, 6, 1, 1};
    EXPECT_TRUE(buffer(x, 4, 6)->linearAccess(out));
    // A linear index would run over the 24 output elements, but this operand has only 4.
    EXPECT_FALSE(buffer(x, 4, 1)->linearAccess(out));               // batch operand
    // The dims match here; the false linear flag alone decides.
    EXPECT_FALSE(buffer(x, 4, 6, 1, 1, false)->linearAccess(out));  // strided view
    EXPECT_TRUE(scalar(1.0f)->linearAccess(out));
    NodeHandle batch = binary<float, float>("___add", buffer(x, 4, 6), buffer(x, 4, 1), 0);
    // One refusing leaf denies linear access to the whole tree.
    EXPECT_FALSE(batch->linearAccess(out));
}

TEST(JitNodes, ComplexLeaves) {
    cuda::cfloat x[10];
    NodeHandle leaf = buffer(x);
    leaf->assignIds(0);
    Emitted e = emit(*leaf, true);
    EXPECT_EQ(e.calls,
              "%inIdx0 = getelementptr inbounds <2 x float>, <2 x float>* %in0, i64 %idx\n"
              "%val0 = load <2 x float>, <2 x float>* %inIdx0\n\n");

    cuda::cfloat value{1.5f, -2.0f};
    NodeHandle c = scalar(value);
    // Numbering starts at the given id, so a lone leaf becomes node 3. A constant's parameter is
    // itself called %val3, so its parent can use it without a load.
    c->assignIds(3);
    e = emit(*c, true);
    EXPECT_EQ(e.params, "<2 x float> %val3, \n");
    EXPECT_EQ(e.paramTypes, "<2 x float>,\n");
    std::vector<void *> args;
    c->pushArgs(args, true);
    ASSERT_EQ(args.size(), 1u);
    // For a constant the entry points straight at the value, with no device address in between.
    EXPECT_EQ(static_cast<cuda::cfloat *>(args[0])->y, -2.0f);
}

TEST(JitNodes, GeneralLeafParametersIndexAndArguments) {
    float x[24];
    const dim_t strides[4] = {1, 4, 24, 24};
    NodeHandle leaf = buffer(x, 4, 6, 1, 1, false, strides);
    leaf->assignIds(5);
    Emitted e = emit(*leaf, false);
    // The names join the axis digit and the node id: %dim15 is dim 1 of node 5. There is no
    // parameter for stride 0, because the index code adds the axis 0 position unscaled.
    EXPECT_EQ(e.params,
              "float* %in5,\n"
              "i32 %dim05,i32 %dim15,i32 %dim25,i32 %dim35,\n"
              "i32 %str15,i32 %str25,i32 %str35,\n");
    EXPECT_EQ(e.paramTypes, "float*,\ni32, i32, i32, i32,\ni32, i32, i32,\n");
    // Each position is multiplied by 1 if it is below the leaf's dim and by 0 if not, so an axis
    // of length 1 is repeated along the output. For this leaf, %id0 = 2 and %id1 = 3 give 3 * 4 +
    // 2 = 14; if dim 1 were 1, the same position would give 2.
    EXPECT_EQ(e.index,
              "%b35 = icmp slt i32 %id3, %dim35\n"
              "%b25 = icmp slt i32 %id2, %dim25\n"
              "%b15 = icmp slt i32 %id1, %dim15\n"
              "%b05 = icmp slt i32 %id0, %dim05\n"
              "%c35 = zext i1 %b35 to i32\n"
              "%c25 = zext i1 %b25 to i32\n"
              "%c15 = zext i1 %b15 to i32\n"
              "%c05 = zext i1 %b05 to i32\n"
              "%d35 = mul i32 %c35, %id3\n"
              "%d25 = mul i32 %c25, %id2\n"
              "%d15 = mul i32 %c15, %id1\n"
              "%d05 = mul i32 %c05, %id0\n"
              "%off3i5 = mul i32 %d35, %str35\n"
              "%off2i5 = mul i32 %d25, %str25\n"
              "%off1i5 = mul i32 %d15, %str15\n"
              "%off23i5 = add i32 %off2i5, %off3i5\n"
              "%off123i5 = add i32 %off23i5, %off1i5\n"
              "%idxa5 = add i32 %off123i5, %d05\n"
              "%idx5 = sext i32 %idxa5 to i64\n\n");
    EXPECT_EQ(e.calls,
              "%inIdx5 = getelementptr inbounds float, float* %in5, i64 %idx5\n"
              "%val5 = load float, float* %inIdx5\n\n");
    std::vector<void *> args;
    leaf->pushArgs(args, false);
    // The data pointer comes first, then four dims at 1 to 4 and strides 1 to 3 at 5 to 7, in the
    // order of the declared parameters.
    ASSERT_EQ(args.size(), 8u);
    EXPECT_EQ(*static_cast<dim_t *>(args[2]), 6);   // dim 1
    EXPECT_EQ(*static_cast<dim_t *>(args[5]), 4);   // stride 1
    EXPECT_EQ(*static_cast<dim_t *>(args[7]), 24);  // stride 3
}

TEST(JitNodes, ClearMarksResetsEveryMark) {
    float x[10];
    NodeHandle lx = buffer(x);
    NodeHandle neg = unary<float, float>("___abs", lx, 29);
    const std::string name = cuda::jitKernelName(neg.get(), true);
    cuda::jitKernelSource(name, neg.get(), true);
    std::vector<void *> args;
    neg->pushArgs(args, true);
    // Shows that the walks did set marks; otherwise the checks after the clear would pass without
    // proving anything.
    EXPECT_FALSE(allMarksClear(*lx));
    neg->clearMarks();
    EXPECT_TRUE(allMarksClear(*lx));
    EXPECT_TRUE(allMarksClear(*neg));
    EXPECT_EQ(neg->id(), 1);  // ids survive
}

}  // namespace
