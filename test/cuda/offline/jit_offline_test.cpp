// The JIT's output checked with the real toolchain, without a GPU: the
// kernels of representative trees (both shapes, every element type, casts,
// scalars, shared nodes, every node of the operation table) compile with libNVVM and
// link with the seven stored fat-binary libraries the way the library links
// them, so that every callee resolves and each gives a loadable image.
#include "../jit_test_util.hpp"
#include "offline_link.hpp"

#include <jit/compile.hpp>
#include <jit/kernel_text.hpp>
#include <arith.hpp>
#include <core/err_common.hpp>
#include <op_names.hpp>
#include <tables/op_table.hpp>
#include <types.hpp>
#include <unary.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace jittest;
using namespace cuda;

// A tree with the shape it is compiled in.
struct Kernel {
    std::string what;
    NodeHandle root;
    bool linear;
};

// The device functions of every node the library creates, from the
// operation table: each row for every operand type of its group, as the
// node creators are instantiated (op_instances.hpp). Nodes whose result has
// the operand's type are chained into one kernel per type; every other node
// is a kernel of its own. An operation added to the table is checked here
// without a change to this test.
template <typename T>
class TableKernels {
  public:
    TableKernels(std::vector<Kernel> &out, T *data)
        : out_(out), a_(buffer(data)), b_(buffer(data + 10)), chain_(a_) {}

    template <ql_op_t op>
    void binaryRow(const char *word) {
        using To = typename BinaryResult<op, T>::type;
        const std::string &name = binaryOpName<To, T, op>();
        if constexpr (std::is_same_v<To, T>) {
            chain_ = node<JIT::BinaryNode, To>(name, chain_, b_, op);
            ++chained_;
        } else {
            own(word, node<JIT::BinaryNode, To>(name, a_, b_, op));
        }
    }

    template <ql_op_t op>
    void unaryRow(const char *word) {
        using To = typename UnaryResult<op, T>::type;
        const std::string &name = unaryOpName<T, op>();
        if constexpr (std::is_same_v<To, T>) {
            chain_ = node<JIT::UnaryNode, To>(name, chain_, op);
            ++chained_;
        } else {
            own(word, node<JIT::UnaryNode, To>(name, a_, op));
        }
    }

    ~TableKernels() {
        if (chained_ > 0)
            out_.push_back({std::string(irTypeName<T>()) + ": " + std::to_string(chained_) +
                                " operations of its own result type",
                            chain_, true});
    }

  private:
    template <typename N, typename To, typename... Operands>
    static NodeHandle node(const std::string &name, Operands... operands) {
        return NodeHandle(new N(irTypeName<To>(), typeLetter<To>(true), name, operands...));
    }
    void own(const char *word, NodeHandle n) {
        out_.push_back({std::string(word) + " of " + irTypeName<T>(), n, true});
    }

    std::vector<Kernel> &out_;
    NodeHandle a_, b_, chain_;
    int chained_ = 0;
};

#define QL_OFFLINE_NODE_binary_(OP, CODE) \
    if constexpr (std::is_same_v<TypeOf<CODE>, T>) rows.template binaryRow<OP>(#OP);
#define QL_OFFLINE_NODE_unary_(OP, CODE) \
    if constexpr (std::is_same_v<TypeOf<CODE>, T>) rows.template unaryRow<OP>(#OP);
#define QL_OFFLINE_ROW_(WORD, ID, NODE, TYPES, ...) \
    QL_OP_TYPES_##TYPES(QL_OFFLINE_NODE_##NODE##_, ql_##WORD##_t)

template <typename T>
void addTableKernels(std::vector<Kernel> &out, T *data) {
    TableKernels<T> rows(out, data);
    QL_OP_TABLE(QL_OFFLINE_ROW_)
}

#undef QL_OFFLINE_ROW_
#undef QL_OFFLINE_NODE_unary_
#undef QL_OFFLINE_NODE_binary_

// A chain with shared nodes over the complex functions: parts, magnitude,
// conjugate, the identity and the power of a complex base.
template <typename C, typename R>
void addComplexChain(std::vector<Kernel> &out, C *data) {
    NodeHandle a = buffer(data), b = buffer(data + 10);
    NodeHandle r = unary<R, C>("___abs", a, 29);
    r = binary<R, R>("___add", r, unary<R, C>("___real", a, 60), 0);
    r = binary<R, R>("___add", r, unary<R, C>("___imag", b, 61), 0);
    NodeHandle z = binary<C, R>("___cplx", r, r, 62);
    z = binary<C, C>("___mul", z, unary<C, C>("___conj", z, 63), 2);
    z = binary<C, C>("___add", z, unary<C, C>("___noop", z, 64), 0);
    static float p[10];
    NodeHandle pw(new JIT::BinaryNode(irTypeName<C>(), typeLetter<C>(true),
                                      unaryFuncName<C>("___pow") + "f", z, buffer(p), 30));
    out.push_back({std::string(irTypeName<C>()) + " complex chain", pw, true});
}

// Both shapes, a constant and a strided leaf, and a leaf shared by several
// comparisons.
template <typename T>
void addTypeKernels(std::vector<Kernel> &out, T *data) {
    const std::string t = irTypeName<T>();
    const dim_t strides[4] = {2, 20, 20, 20};
    NodeHandle a = buffer(data), b = buffer(data + 10);
    NodeHandle g = buffer(data, 5, 1, 1, 1, false, strides);
    out.push_back({t + " constant and strided leaf, general",
                   binary<T, T>("___add", g, scalar(T{}), 0), false});
    NodeHandle c = binary<char, T>("___lt", a, b, 8);
    c = binary<char, char>("___and", c, binary<char, T>("___eq", a, a, 6), 4);
    c = binary<char, char>("___and", c, binary<char, T>("___ge", a, b, 11), 4);
    out.push_back({t + " comparisons with a shared leaf", c, true});
    addTableKernels(out, data);
}

template <typename To, typename Ti>
void addCast(std::vector<Kernel> &out, Ti *data) {
    if (is_complex<Ti>::value && !is_complex<To>::value) return;  // no such conversion
    const std::string op = std::string("___mk") + typeLetter<To>(true);
    out.push_back({std::string(irTypeName<Ti>()) + " to " + typeLetter<To>(true),
                   unary<To, Ti>(op.c_str(), buffer(data), 46), true});
}

template <typename Ti>
void addCastsFrom(std::vector<Kernel> &out, Ti *data) {
#define QL_ADD_CAST(To, ...) addCast<TypeOf<To>, Ti>(out, data);
    QL_TYPE_TABLE(QL_ADD_CAST)
#undef QL_ADD_CAST
}

// The image is a cubin for sm_75 that defines the kernel.
void expectLoadableImage(const std::vector<char> &image, const std::string &kernel) {
    ASSERT_GT(image.size(), 4u);
    EXPECT_EQ(std::string(image.data(), 4),
              "\x7f"
              "ELF");
    EXPECT_NE(std::string(image.begin(), image.end()).find(kernel), std::string::npos);
}

TEST(JitOffline, KernelsCompileWithLibnvvmAndLinkWithTheLibraries) {
    std::vector<Kernel> kernels;
    char b8[20];
    uchar u8[20];
    short s16[20];
    ushort u16[20];
    int s32[20];
    uint u32[20];
    float f32[20];
    double f64[20];
    cdouble c64[20];
    cfloat c32[20];
    intl s64[20];
    uintl u64[20];
#define QL_ADD_TYPE(T, DATA)          \
    addTypeKernels<T>(kernels, DATA); \
    addCastsFrom<T>(kernels, DATA);
    QL_ADD_TYPE(char, b8)
    QL_ADD_TYPE(uchar, u8)
    QL_ADD_TYPE(short, s16)
    QL_ADD_TYPE(ushort, u16)
    QL_ADD_TYPE(int, s32)
    QL_ADD_TYPE(uint, u32)
    QL_ADD_TYPE(float, f32)
    QL_ADD_TYPE(double, f64)
    QL_ADD_TYPE(cdouble, c64)
    QL_ADD_TYPE(cfloat, c32)
    QL_ADD_TYPE(intl, s64)
    QL_ADD_TYPE(uintl, u64)
#undef QL_ADD_TYPE
    addComplexChain<cfloat, float>(kernels, c32);
    addComplexChain<cdouble, double>(kernels, c64);

    double seconds = 0;
    for (const Kernel &k : kernels) {
        SCOPED_TRACE(k.what);
        const std::string name = jitKernelName(k.root.get(), k.linear);
        const std::string text = jitKernelSource(name, k.root.get(), k.linear);
        k.root->clearMarks();
        const std::string ptx = offline::irToPtx(text);
        EXPECT_NE(ptx.find(".target sm_75"), std::string::npos);
        EXPECT_NE(ptx.find(".entry " + name.substr(1)), std::string::npos);

        const auto start = std::chrono::steady_clock::now();
        std::vector<char> image;
        try {
            image = offline::kernelImage(name.c_str(), text);
        } catch (const common::QlError &e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        expectLoadableImage(image, name.substr(1));
    }
    std::printf("%zu kernels to loadable images, %.1f ms per kernel\n", kernels.size(),
                1e3 * seconds / (double)kernels.size());
}

// A callee no library defines fails the link, and the error carries the
// linker's log, which names it.
TEST(JitOffline, AnUndefinedCalleeFailsTheLinkWithTheLinkersLog) {
    float data[10];
    NodeHandle bad =
        unary<float, cfloat>("___mkS", buffer(reinterpret_cast<cfloat *>(data), 5), 46);
    const std::string name = jitKernelName(bad.get(), true);
    const std::string text = jitKernelSource(name, bad.get(), true);
    try {
        offline::kernelImage(name.c_str(), text);
        ADD_FAILURE() << "the link succeeded";
    } catch (const common::QlError &e) {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind("CU Error (", 0), 0u) << what;
        EXPECT_NE(what.find("_Z6___mkS6float2"), std::string::npos) << what;
        EXPECT_EQ(e.errorCode(), QL_ERR_INTERNAL);
    }
}

TEST(JitOffline, IllFormedTextFailsToCompile) {
    size_t size = 0;
    testing::internal::CaptureStdout();
    try {
        irToPtx("this is not IR", &size);
        ADD_FAILURE() << "no error";
    } catch (const common::QlError &e) {
        EXPECT_NE(std::string(e.what()).find("Failed to compile program"), std::string::npos);
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("14, ", 0), 0u) << printed;
    EXPECT_NE(printed.find("LOG:\n"), std::string::npos);
}

}  // namespace
