// The text the OpenCL JIT writes for expression trees: kernel names and their
// hash, parameters, index code, statements, the whole kernel in both shapes,
// the walks over shared nodes, and the launch geometry.
#include "jit/BufferNode.hpp"
#include "jit/Node.hpp"
#include "jit/ScalarNode.hpp"
#include "jit/jit.hpp"
#include <tables/optypes.hpp>
#include "types.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

using namespace opencl;
using JIT::Node_ptr;

namespace {

// Builds a column-major view without gaps, whose strides are the running products of the
// dimensions: 4 x 1 x 3 gives strides 1, 4, 4 and 12. The data pointer stays null, so the view
// serves for writing kernel text and not for running a kernel.
Param viewParam(dim_t d0, dim_t d1 = 1, dim_t d2 = 1, dim_t d3 = 1) {
    Param p{};
    p.data = nullptr;
    const dim_t dims[4] = {d0, d1, d2, d3};
    dim_t stride = 1;
    for (int i = 0; i < 4; i++) {
        p.info.dims[i] = dims[i];
        p.info.strides[i] = stride;
        stride *= dims[i];
    }
    p.info.offset = 0;
    return p;
}

// The byte count comes from the dimensions and not from the strides, so gaps inside a view are not
// counted: 100 floats give 400 bytes. The linear flag is passed on as the caller states it and is
// not worked out from the view.
template <typename T>
Node_ptr bufferLeaf(const Param &p, bool linear = true) {
    const dim_t n = p.info.dims[0] * p.info.dims[1] * p.info.dims[2] * p.info.dims[3];
    return std::make_shared<JIT::BufferNode>(typeName<T>(), typeLetter<T>(true), p, nullptr,
                                             static_cast<int>(n * sizeof(T)), linear);
}

// The op text goes into the generated statement and the id into the kernel name: a sum shows __add
// in its calls and 000 in its name. The two must describe the same operation, since nothing here
// ties one to the other.
template <typename T>
Node_ptr binary(const char *op, int id, Node_ptr lhs, Node_ptr rhs) {
    return std::make_shared<JIT::BinaryNode>(typeName<T>(), typeLetter<T>(true), op, lhs, rhs, id);
}

template <typename T>
Node_ptr unary(const char *op, int id, Node_ptr child) {
    return std::make_shared<JIT::UnaryNode>(typeName<T>(), typeLetter<T>(true), op, child, id);
}

struct Walked {
    std::string nameText, params, index, calls;
};

// Naming runs first because the later texts refer to nodes by the ids it leaves behind, as in in0,
// idx0 and val0. The four walks share a single clearMarks at the end, so a node visited by one
// walk must still be visited by the next.
Walked walk(Node_ptr root, bool linear) {
    Walked w;
    w.nameText = jitNameText(root.get(), linear);
    std::stringstream p, i, c;
    root->declareParams(p);
    root->emitIndexCode(i, linear);
    root->emitCalls(c);
    // Leaves the nodes ready for another walk; a tree walked again, or a second tree that shares
    // leaves with this one, would otherwise start from nodes already marked.
    root->clearMarks();
    w.params = p.str();
    w.index = i.str();
    w.calls = c.str();
    return w;
}

const dim_t kDims100[4] = {100, 1, 1, 1};

}  // namespace

TEST(JitText, SumOfTwoFloatBuffersHasTheGoldenNameAndHash) {
    Node_ptr a = bufferLeaf<float>(viewParam(100));
    Node_ptr b = bufferLeaf<float>(viewParam(100));
    Node_ptr sum = binary<float>("__add", ql_add_t, a, b);

    // The parts are G for the general shape, S for the type of the root, S000 and S001 for the
    // leaves, then operation 000 with operands 000 and 001 and its own id 002.
    EXPECT_EQ(jitNameText(sum.get(), false), "G_S_S000_S001_000n000n001n002");
    sum->clearMarks();
    // The text hashed here has no n between its numbers, unlike the name text above, so this value
    // is not the number that appears in the kernel name below.
    EXPECT_EQ(foldedHash("G_S_S000_S001_000000001002"), 11469170196738524064ULL);

    // Starts as true so that the check below proves the flag is written as false for a float tree,
    // and not merely left alone.
    bool isDouble = true;
    EXPECT_EQ(jitKernelName(sum.get(), false, isDouble), "KER322013000809236077");
    EXPECT_FALSE(isDouble);
    sum->clearMarks();
    // The ids outlast clearMarks. Operands are numbered before the node that uses them, left
    // before right, which lets the generated statements run in id order.
    EXPECT_EQ(sum->id(), 2);
    EXPECT_EQ(a->id(), 0);
    EXPECT_EQ(b->id(), 1);
}

TEST(JitText, SharedLeafIsWrittenOnce) {
    Node_ptr a = bufferLeaf<float>(viewParam(100));
    // Both operands are the same node, so the name holds a single S000 and the operation's term
    // repeats that id: operation 000, left 000, right 000, own id 001. The buffer is then
    // declared, indexed and loaded once, and val0 is used twice.
    Node_ptr twice = binary<float>("__add", ql_add_t, a, a);
    const Walked w = walk(twice, true);

    EXPECT_EQ(w.nameText, "L_S_S000_000n000n000n001");
    EXPECT_EQ(w.params, "__global float *in0, KParam iInfo0, \n");
    EXPECT_EQ(w.index, "int idx0 = idx + iInfo0.offset;\n");
    EXPECT_EQ(w.calls, "float val0 = in0[idx0];\nfloat val1 = __add(val0, val0);\n");
}

TEST(JitText, GeneralIndexLineBroadcastsShortDimensions) {
    // The leaf is marked linear, yet the general index line is expected: the argument given to the
    // walk picks the form. With dims 4 x 1 x 3 and id1 = 2, the test (2 < 1) is 0, so that term
    // vanishes and the single line is read again. Dimension 0 has no stride factor, which relies
    // on a stride of 1 there.
    Node_ptr a = bufferLeaf<int>(viewParam(4, 1, 3), true);
    const Walked w = walk(a, false);
    EXPECT_EQ(w.index,
              "int idx0 = (id3 < iInfo0.dims[3]) * iInfo0.strides[3] * id3 + "
              "(id2 < iInfo0.dims[2]) * iInfo0.strides[2] * id2 + "
              "(id1 < iInfo0.dims[1]) * iInfo0.strides[1] * id1 + "
              "(id0 < iInfo0.dims[0]) * id0 + iInfo0.offset;\n");
}

TEST(JitText, ScalarLeafIsAnArgumentNotText) {
    Node_ptr s = std::make_shared<JIT::ScalarNode<double>>(2.5);
    const Walked w = walk(s, true);
    // The value 2.5 appears nowhere in the name, the parameters or the statement. That is what
    // lets two scalars of the same type share one kernel, as the comparison of n1 and n2 checks
    // further down.
    EXPECT_EQ(w.nameText, "L_d_d000");
    EXPECT_EQ(w.params, "double scalar0, \n");
    EXPECT_EQ(w.index, "");
    EXPECT_EQ(w.calls, "double val0 = scalar0;\n");
    // A scalar has no index to compute, so an arbitrary output shape must not stop linear access.
    const dim_t odd[4] = {7, 3, 2, 9};
    EXPECT_TRUE(s->linearAccess(odd));
    // The same node is named again below, so the marks of the walk above must be gone first.
    s->clearMarks();

    Node_ptr other = std::make_shared<JIT::ScalarNode<double>>(-1.0);
    bool d1 = false, d2 = false;
    const std::string n1 = jitKernelName(s.get(), true, d1);
    const std::string n2 = jitKernelName(other.get(), true, d2);
    EXPECT_EQ(n1, n2);
    EXPECT_TRUE(d1);
    s->clearMarks();
    other->clearMarks();
}

TEST(JitText, ConversionTermCarriesItsTypeLetter) {
    Node_ptr a = bufferLeaf<float>(viewParam(100));
    Node_ptr toInt = unary<int>("convert_int", ql_cast_t, a);
    const Walked w = walk(toInt, true);
    EXPECT_EQ(w.nameText, "L_I_S000_I046n000n001");
    EXPECT_EQ(w.calls, "float val0 = in0[idx0];\nint val1 = convert_int(val0);\n");

    // Float to double and back: the only double sits inside the tree.
    Node_ptr viaDouble =
        unary<float>("convert_float", ql_cast_t, unary<double>("convert_double", ql_cast_t, a));
    // Begins as false, so a true result can come only from a double found during the naming walk;
    // both the leaf and the root here are float.
    bool isDouble = false;
    jitKernelName(viaDouble.get(), true, isDouble);
    viaDouble->clearMarks();
    EXPECT_TRUE(isDouble);

    // A comparison of two doubles has a b8 root and still needs double support.
    Node_ptr d = bufferLeaf<double>(viewParam(100));
    Node_ptr cmp = binary<char>("__lt", ql_lt_t, d, d);
    // The previous check left the flag true, so it is reset to keep this case from passing on an
    // old value.
    isDouble = false;
    jitKernelName(cmp.get(), true, isDouble);
    cmp->clearMarks();
    EXPECT_TRUE(isDouble);
}

// Three digits is a minimum width and not a cut: 7 becomes 007, 46 becomes 046, 0 becomes 000, and
// 1234 keeps its four digits. Numbers run together like this have no visible borders once one is
// longer than three digits, which the n between the numbers of a name term prevents.
TEST(JitText, TagNumbersArePaddedToThreeDigitsOnly) {
    std::string text = "x";
    JIT::writeTagNumber(text, 7);
    JIT::writeTagNumber(text, 46);
    JIT::writeTagNumber(text, 1234);
    JIT::writeTagNumber(text, 0);
    EXPECT_EQ(text, "x0070461234000");
}

TEST(JitText, LinearKernelText) {
    Node_ptr a = bufferLeaf<float>(viewParam(100));
    Node_ptr b = bufferLeaf<float>(viewParam(100));
    Node_ptr sum = binary<float>("__add", ql_add_t, a, b);
    bool isDouble = false;
    const std::string name = jitKernelName(sum.get(), true, isDouble);
    // The source is written after the naming and before clearMarks, as its variable names depend
    // on the ids given while naming.
    const std::string src = jitKernelSource(name, sum.get(), true);
    sum->clearMarks();
    // Groups are numbered across both launch dimensions to form one running index. For 1000000
    // elements on a GPU the geometry test expects 977 x 4 groups of 256, so idx reaches 3907 * 256
    // + 255 = 1000447; the early return stops the items past the end. The bound, dims[3] *
    // strides[3], equals the element count only when the output has no gaps.
    EXPECT_EQ(src, "__kernel void\n" + name +
                       "(\n"
                       "__global float *in0, KParam iInfo0, \n"
                       "__global float *in1, KParam iInfo1, \n"
                       "__global float *out, KParam oInfo,\n"
                       "uint groups_0, uint groups_1, uint num_odims)\n"
                       "{\n\n"
                       "uint groupId  = get_group_id(1) * get_num_groups(0) + get_group_id(0);\n"
                       "uint threadId = get_local_id(0);\n"
                       "int idx = groupId * get_local_size(0) * get_local_size(1) + threadId;\n"
                       "if (idx >= oInfo.dims[3] * oInfo.strides[3]) return;\n"
                       "int idx0 = idx + iInfo0.offset;\n"
                       "int idx1 = idx + iInfo1.offset;\n"
                       "float val0 = in0[idx0];\n"
                       "float val1 = in1[idx1];\n"
                       "float val2 = __add(val0, val1);\n"
                       "\n"
                       "out[idx] = val2;\n"
                       "}\n");
}

TEST(JitText, GeneralKernelTextMapsWorkItemsToFourDimensions) {
    Node_ptr a = bufferLeaf<float>(viewParam(100));
    bool isDouble = false;
    const std::string name = jitKernelName(a.get(), false, isDouble);
    const std::string src = jitKernelSource(name, a.get(), false);
    a->clearMarks();
    // Dimensions 2 and 3 are folded into the group numbers. Take 100 x 100 x 3 x 2 on a GPU, with
    // groups_0 = 2: group 5 along the first axis gives id2 = 5 / 2 = 2, and id0 starts at (5 - 2 *
    // 2) * 64 = 64. Items beyond the output's dimensions fail cond and return. The expected text
    // ends at the start of the index line, whose form has its own test.
    const std::string body =
        "{\n\n"
        "uint id0 = 0, id1 = 0, id2 = 0, id3 = 0;\n"
        "if (num_odims > 2) {\n"
        "id2 = get_group_id(0) / groups_0;\n"
        "id0 = get_group_id(0) - id2 * groups_0;\n"
        "id0 = get_local_id(0) + id0 * get_local_size(0);\n"
        "if (num_odims > 3) {\n"
        "id3 = get_group_id(1) / groups_1;\n"
        "id1 = get_group_id(1) - id3 * groups_1;\n"
        "id1 = get_local_id(1) + id1 * get_local_size(1);\n"
        "} else {\n"
        "id1 = get_global_id(1);\n"
        "}\n"
        " } else {\n"
        "id3 = 0;\n"
        "id2 = 0;\n"
        "id1 = get_global_id(1);\n"
        "id0 = get_global_id(0);\n"
        "}\n"
        "bool cond = \n"
        "id0 < oInfo.dims[0] && \n"
        "id1 < oInfo.dims[1] && \n"
        "id2 < oInfo.dims[2] && \n"
        "id3 < oInfo.dims[3];\n\n"
        "if (!cond) return;\n\n"
        "int idx = oInfo.strides[3] * id3 + oInfo.strides[2] * id2 + "
        "oInfo.strides[1] * id1 + id0 + oInfo.offset;\n\n"
        "int idx0 = ";
    EXPECT_NE(src.find(body), std::string::npos) << src;
    EXPECT_NE(src.find("\nout[idx] = val0;\n}\n"), std::string::npos) << src;
}

TEST(JitText, LinearAccessNeedsDenseLeavesOfTheOutputDims) {
    Node_ptr dense = bufferLeaf<float>(viewParam(100));
    // Has the same dimensions and strides as the dense leaf; the flag alone is what makes the
    // trees holding it not linear.
    Node_ptr strided = bufferLeaf<float>(viewParam(100), false);
    Node_ptr shorter = bufferLeaf<float>(viewParam(10));
    Node_ptr single = bufferLeaf<float>(viewParam(1));
    Node_ptr s = std::make_shared<JIT::ScalarNode<float>>(1.f);

    struct Case {
        const char *name;
        Node_ptr root;
        bool linear;
    } cases[] = {
        {"dense + scalar", binary<float>("__add", ql_add_t, dense, s), true},
        {"dense + strided", binary<float>("__add", ql_add_t, dense, strided), false},
        {"shorter operand", binary<float>("__add", ql_add_t, dense, shorter), false},
        // A one-element operand is read at its one place by every work-item.
        {"one-element operand", binary<float>("__add", ql_add_t, dense, single), true},
        {"strided under a unary", unary<float>("sin", ql_sin_t, strided), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.root->linearAccess(kDims100), c.linear) << c.name;
        // The leaves appear in several of the trees, so marks left by one case would reach the
        // next.
        c.root->clearMarks();
    }
}

TEST(JitText, MeasuringCountsSharedNodesOnce) {
    Node_ptr a = bufferLeaf<float>(viewParam(100));
    Node_ptr b = bufferLeaf<float>(viewParam(100));
    Node_ptr s = std::make_shared<JIT::ScalarNode<float>>(2.f);
    Node_ptr ab = binary<float>("__mul", ql_mul_t, a, b);
    // The tree is (a * b - a) + (a * b + s) with one shared product node. Its distinct nodes are
    // a, b, s, the product, the difference, the inner sum and the root, which makes 7; following
    // every path would count 11. The two buffers of 100 floats give 800 bytes, and the scalar adds
    // none.
    Node_ptr root = binary<float>("__add", ql_add_t, binary<float>("__sub", ql_sub_t, ab, a),
                                  binary<float>("__add", ql_add_t, ab, s));
    unsigned nodes = 0, buffers = 0, bytes = 0;
    root->measureTree(nodes, buffers, bytes);
    root->clearMarks();
    EXPECT_EQ(nodes, 7u);
    EXPECT_EQ(buffers, 2u);
    EXPECT_EQ(bytes, 800u);
}

TEST(JitText, DeeplySharedTreesAreWalkedInLinearTime) {
    // x = x + x, sixty times: 2^60 paths through 61 distinct nodes. A walk
    // that followed every path would never finish.
    Node_ptr x = bufferLeaf<float>(viewParam(100));
    for (int i = 0; i < 60; i++) x = binary<float>("__add", ql_add_t, x, x);

    // The linear check and the measuring run with no clearMarks between them, so the first must
    // not hide nodes from the second.
    EXPECT_TRUE(x->linearAccess(kDims100));
    unsigned nodes = 0, buffers = 0, bytes = 0;
    x->measureTree(nodes, buffers, bytes);
    x->clearMarks();
    const Walked w = walk(x, true);

    EXPECT_EQ(nodes, 61u);
    // The leaf takes id 0 and the sums take 1 to 60, so the root's statement reads val59 twice.
    EXPECT_EQ(x->id(), 60);
    EXPECT_NE(w.calls.find("float val60 = __add(val59, val59);\n"), std::string::npos);
}

TEST(JitLaunch, Geometry) {
    struct Case {
        const char *name;
        dim_t dims[4];
        bool linear;
        bool cpu;
        // numDims is the position of the last dimension longer than one: 4 for 100 x 100 x 3 x 2,
        // 2 for 1 x 5, and 0 for a single element.
        unsigned groups0, groups1, numDims;
        // Sizes count work-items, not groups. For 100 x 100 x 3 x 2 on a GPU, 2 groups of 64 cover
        // dimension 0 and 25 groups of 4 cover dimension 1, so the global sizes are 2 * 3 * 64 =
        // 384 and 25 * 2 * 4 = 200. For the linear million, 3907 groups of 256 are spread over 4
        // columns, giving 977 * 256 = 250112.
        size_t global0, global1, local0, local1;
    } cases[] = {
        {"1e6 linear, GPU", {1000000, 1, 1, 1}, true, false, 1, 1, 1, 250112, 4, 256, 1},
        {"1e6 linear, CPU", {1000000, 1, 1, 1}, true, true, 1, 1, 1, 977 * 1024, 1, 1024, 1},
        {"100x100x3x2 general, GPU", {100, 100, 3, 2}, false, false, 2, 25, 4, 384, 200, 64, 4},
        {"100x100x3x2 general, CPU", {100, 100, 3, 2}, false, true, 1, 25, 4, 768, 200, 256, 4},
        {"1x1x1x1", {1, 1, 1, 1}, false, false, 1, 1, 0, 64, 4, 64, 4},
        {"5x1x1x1", {5, 1, 1, 1}, true, false, 1, 1, 1, 256, 1, 256, 1},
        {"1x5x1x1", {1, 5, 1, 1}, false, false, 1, 2, 2, 64, 8, 64, 4},
    };
    for (const Case &c : cases) {
        const dim_t strides[4] = {1, c.dims[0], c.dims[0] * c.dims[1],
                                  c.dims[0] * c.dims[1] * c.dims[2]};
        const JitLaunch g = jitLaunchGeometry(c.dims, strides, c.linear, c.cpu);
        EXPECT_EQ(g.groups0, c.groups0) << c.name;
        EXPECT_EQ(g.groups1, c.groups1) << c.name;
        EXPECT_EQ(g.numDims, c.numDims) << c.name;
        EXPECT_EQ(g.global[0], c.global0) << c.name;
        EXPECT_EQ(g.global[1], c.global1) << c.name;
        EXPECT_EQ(g.local[0], c.local0) << c.name;
        EXPECT_EQ(g.local[1], c.local1) << c.name;
    }
}

// The shape each tree gets: a leaf that broadcasts along dimension 0, a
// short line, a GPU or an output that is a view of a larger array each keep
// it from the shape its neighbour would take; the rows shape steps its
// leaves by one along dimension 0 and names its kernel apart.
TEST(JitLaunch, ShapeOfTheKernel) {
    const Param whole = viewParam(40, 6);
    Param region = viewParam(40, 6);
    region.info.strides[1] = 42;
    region.info.offset = 43;
    const Param row = viewParam(1, 6), shortLines = viewParam(8, 6);
    struct Case {
        const char *name;
        Param lhs, rhs;
        bool cpu, denseOutput;
        JitShape shape;
    } cases[] = {
        {"whole arrays, CPU", whole, whole, true, true, JitShape::flat},
        {"whole arrays, GPU", whole, whole, false, true, JitShape::linear},
        {"whole arrays into a region", whole, whole, true, false, JitShape::rows},
        {"regions, CPU", region, whole, true, true, JitShape::rows},
        {"regions, GPU", region, whole, false, true, JitShape::general},
        {"a row broadcast along dimension 0", whole, row, true, true, JitShape::general},
        {"short lines", shortLines, viewParam(8, 6, 1, 1), true, false, JitShape::general},
    };
    // A leaf is linear where its view is dense from its buffer's start.
    auto leafOf = [](const Param &p) {
        // The row of 1 x 6 passes this test too, as its stride 1 equals its length 1. Its general
        // shape therefore comes from having fewer elements than the output, not from the flag.
        return bufferLeaf<float>(p, p.info.offset == 0 && p.info.strides[1] == p.info.dims[0]);
    };
    for (const Case &c : cases) {
        const Node_ptr sum = binary<float>("__add", ql_add_t, leafOf(c.lhs), leafOf(c.rhs));
        // The output takes the left operand's dimensions, so a broadcast operand has to be on the
        // right.
        const dim_t *dims = c.lhs.info.dims;
        EXPECT_EQ(jitShape(sum.get(), dims, c.cpu, c.denseOutput), c.shape) << c.name;
        sum->clearMarks();
    }
    const Node_ptr leaf = bufferLeaf<float>(region, false);
    // The name begins with R, and id0 is added below without a comparison against dims[0]. A leaf
    // of length 1 along dimension 0 would then step past its element, which is why such a tree
    // needs the general shape.
    EXPECT_EQ(jitNameText(leaf.get(), JitShape::rows), "R_S_S000");
    std::stringstream index;
    leaf->emitIndexCode(index, JitShape::rows);
    leaf->clearMarks();
    EXPECT_EQ(index.str(),
              "int idx0 = (id3 < iInfo0.dims[3]) * iInfo0.strides[3] * id3 + "
              "(id2 < iInfo0.dims[2]) * iInfo0.strides[2] * id2 + "
              "(id1 < iInfo0.dims[1]) * iInfo0.strides[1] * id1 + id0 + iInfo0.offset;\n");
}
