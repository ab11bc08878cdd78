// The flat shape of the fused kernels, the linear shape of a CPU device: a
// one-dimensional launch whose work-items past the last element return, and
// leaves whose offsets move their pointers. Every tree is evaluated in the
// CPU forms and in the GPU forms, whose linear or general kernel it must
// match bit for bit, at sizes around the work-group of 1024, over four
// dimensions, with leaves that start inside a larger buffer, and with the
// broadcast and strided leaves that keep a tree out of the flat shape.
#include "jit_test_util.hpp"

#include "jit/Node.hpp"
#include <tables/optypes.hpp>
#include "platform.hpp"

#include <cstring>

using namespace jittest;

namespace {

// Restores the forms the environment chose when a test ends.
struct FormsChoice {
    explicit FormsChoice(KernelForms forms) { setKernelFormsForTesting(forms); }
    ~FormsChoice() { setKernelFormsForTesting(KernelForms::device); }
};

template <typename T>
std::vector<T> ramp(size_t n, double scale, double shift) {
    std::vector<T> v(n);
    for (size_t i = 0; i < n; i++) v[i] = T(double(i % 997) * scale + shift);
    return v;
}

// The expression of the fused-kernel benchmark: three leaves, two constants,
// transcendental functions and a leaf read by two operations.
template <typename T>
Array<T> expression(const Array<T> &a, const Array<T> &b, const Array<T> &c, const ql::dim4 &d) {
    const Array<T> k1 = scalarNodeArray<T>(d, T(-0.5)), k2 = scalarNodeArray<T>(d, T(1.5));
    const Array<T> t1 = binaryOp<T, T, ql_mul_t>(a, b, d);
    const Array<T> t2 = binaryOp<T, T, ql_add_t>(t1, c, d);
    const Array<T> t5 =
        binaryOp<T, T, ql_mul_t>(unaryOp<T, T, ql_sin_t>(a), unaryOp<T, T, ql_cos_t>(b), d);
    const Array<T> t8 = binaryOp<T, T, ql_mul_t>(binaryOp<T, T, ql_mul_t>(c, c, d), k1, d);
    const Array<T> t10 = binaryOp<T, T, ql_add_t>(binaryOp<T, T, ql_sub_t>(t2, t5, d),
                                                  unaryOp<T, T, ql_exp_t>(t8), d);
    const Array<T> t13 =
        binaryOp<T, T, ql_mul_t>(unaryOp<T, T, ql_sqrt_t>(unaryOp<T, T, ql_abs_t>(t10)), k2, d);
    return binaryOp<T, T, ql_mul_t>(binaryOp<T, T, ql_max_t>(t13, a, d), t1, d);
}

// How the leaves of a case are laid out in their buffers.
enum class Leaf {
    whole,      // a buffer of the output's extents
    offset,     // a dense view that starts inside a larger buffer
    broadcast,  // leaf b is one element along dimension 0, repeated
    strided,    // leaf b's lines along dimension 0 lie apart in its buffer
};

struct Case {
    const char *name;
    dim_t dims[4];
    Leaf leaf;
    JitShape cpuShape;  // the shape the CPU forms give the tree
};

// A leaf of dims over values: the whole buffer, or a view of a larger one
// that holds them from offset on, each line along dimension 0 followed by
// pad unused elements.
template <typename T>
Array<T> leafOf(const std::vector<T> &values, const ql::dim4 &dims, dim_t offset, dim_t pad) {
    if (offset == 0 && pad == 0) return upload(values, dims);
    const dim_t pitch = dims[0] + pad, lines = dims[1] * dims[2] * dims[3];
    std::vector<T> room(size_t(offset + pitch * lines), T(7));
    for (dim_t line = 0; line < lines; line++)
        for (dim_t i = 0; i < dims[0]; i++)
            room[size_t(offset + line * pitch + i)] = values[size_t(line * dims[0] + i)];
    const Array<T> parent = upload(room);
    const ql::dim4 strides(1, pitch, pitch * dims[1], pitch * dims[1] * dims[2]);
    return Array<T>(parent, dims, offset, strides);
}

template <typename T>
std::vector<T> evaluate(const Case &c, KernelForms forms) {
    const FormsChoice choice(forms);
    const ql::dim4 d(c.dims[0], c.dims[1], c.dims[2], c.dims[3]);
    const size_t n = size_t(d.elements());
    const std::vector<T> a = ramp<T>(n, 0.001, 0.0), b = ramp<T>(n, 0.002, -0.5),
                         c3 = ramp<T>(n, 0.003, 0.25);
    const Array<T> A = leafOf(a, d, c.leaf == Leaf::offset ? 5 : 0, 0);
    const Array<T> C = leafOf(c3, d, c.leaf == Leaf::offset ? 1024 + 7 : 0, 0);
    Array<T> B = leafOf(b, d, 0, c.leaf == Leaf::strided ? 3 : 0);
    if (c.leaf == Leaf::broadcast) {
        const ql::dim4 one(1, d[1], d[2], d[3]);
        B = upload(ramp<T>(size_t(one.elements()), 0.002, -0.5), one);
    }
    const Array<T> r = expression(A, B, C, d);
    const JitShape shape = jitShape(r.expressionNode().get(), c.dims, cpuKernelForms());
    r.expressionNode()->clearMarks();
    const JitShape expected = forms == KernelForms::cpu      ? c.cpuShape
                              : c.cpuShape == JitShape::flat ? JitShape::linear
                                                             : JitShape::general;
    EXPECT_EQ(int(shape), int(expected)) << c.name;
    return download(r);
}

template <typename T>
void checkForms(const Case &c) {
    const std::vector<T> cpu = evaluate<T>(c, KernelForms::cpu);
    const std::vector<T> gpu = evaluate<T>(c, KernelForms::gpu);
    ASSERT_EQ(cpu.size(), gpu.size()) << c.name;
    for (size_t i = 0; i < cpu.size(); i++)
        ASSERT_EQ(std::memcmp(&cpu[i], &gpu[i], sizeof(T)), 0)
            << c.name << " (" << typeName<T>() << ") element " << i << ": " << show(cpu[i])
            << " in the CPU forms, " << show(gpu[i]) << " in the GPU forms";
}

}  // namespace

TEST(JitFlat, MatchesTheGpuFormsBitForBit) {
    const Case cases[] = {
        {"one element", {1, 1, 1, 1}, Leaf::whole, JitShape::flat},
        {"one short of a work-group", {1023, 1, 1, 1}, Leaf::whole, JitShape::flat},
        {"one work-group", {1024, 1, 1, 1}, Leaf::whole, JitShape::flat},
        {"one past a work-group", {1025, 1, 1, 1}, Leaf::whole, JitShape::flat},
        {"groups and a remainder", {5003, 1, 1, 1}, Leaf::whole, JitShape::flat},
        {"four dimensions", {37, 5, 3, 2}, Leaf::whole, JitShape::flat},
        {"leaves inside larger buffers", {3001, 1, 1, 1}, Leaf::offset, JitShape::flat},
        {"offset leaves over four dimensions", {17, 3, 1, 2}, Leaf::offset, JitShape::flat},
        {"a leaf broadcast along dimension 0", {40, 30, 1, 1}, Leaf::broadcast, JitShape::general},
        {"a strided leaf", {40, 30, 1, 1}, Leaf::strided, JitShape::rows},
    };
    for (const Case &c : cases) {
        checkForms<float>(c);
        checkForms<double>(c);
    }
}

// Every read and the store of a flat kernel share the work-item's global id;
// each leaf's offset is added to its pointer.
TEST(JitFlat, KernelTextSharesOneIndex) {
    const ql::dim4 d(100, 1, 1, 1);
    const Array<float> a = upload(ramp<float>(100, 1, 0)), b = upload(ramp<float>(100, 2, 0));
    const Array<float> sum = binaryOp<float, float, ql_add_t>(a, b, d);
    JIT::Node *root = sum.expressionNode().get();
    EXPECT_EQ(jitNameText(root, JitShape::flat).substr(0, 4), "F_S_");
    const std::string src = jitKernelSource("k", root, JitShape::flat);
    root->clearMarks();
    EXPECT_NE(src.find("{\n\n"
                       "int idx = get_global_id(0);\n"
                       "if (idx >= oInfo.dims[3] * oInfo.strides[3]) return;\n"
                       "in0 += iInfo0.offset;\n"
                       "int idx0 = idx;\n"
                       "in1 += iInfo1.offset;\n"
                       "int idx1 = idx;\n"
                       "float val0 = in0[idx0];\n"
                       "float val1 = in1[idx1];\n"
                       "float val2 = __add(val0, val1);\n"
                       "\n"
                       "out[idx] = val2;\n"
                       "}\n"),
              std::string::npos)
        << src;
}

TEST(JitFlat, GeometryCoversEveryElementInGroupsOf1024) {
    struct Row {
        dim_t dims[4];
        size_t global0;
        unsigned numDims;
    } rows[] = {
        {{1, 1, 1, 1}, 1024, 0},
        {{1024, 1, 1, 1}, 1024, 1},
        {{1025, 1, 1, 1}, 2048, 1},
        {{37, 5, 3, 2}, 2048, 4},
        {{10000000, 1, 1, 1}, 9766 * 1024, 1},
    };
    for (const Row &r : rows) {
        const JitLaunch g = jitFlatGeometry(r.dims);
        EXPECT_EQ(g.global[0], r.global0) << r.dims[0];
        EXPECT_EQ(g.global[1], 1u) << r.dims[0];
        EXPECT_EQ(g.local[0], 1024u) << r.dims[0];
        EXPECT_EQ(g.local[1], 1u) << r.dims[0];
        EXPECT_EQ(g.numDims, r.numDims) << r.dims[0];
    }
}
