// The JIT's output checked with the real toolchain, without a GPU: the
// kernels of representative trees (both shapes, every element type, casts,
// scalars, shared nodes, every device function) compile with libNVVM and
// link with the seven stored fat-binary libraries the way the library links
// them, so that every callee resolves and each gives a loadable image.
#include "../jit_test_util.hpp"
#include "offline_link.hpp"

#include <jit/compile.hpp>
#include <jit/kernel_text.hpp>
#include <err_common.hpp>
#include <types.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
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

const char *const kUnaryReal[] = {
    "___sin",   "___cos",  "___tan",     "___asin",   "___acos",  "___atan",  "___sinh",
    "___cosh",  "___tanh", "___asinh",   "___acosh",  "___atanh", "___exp",   "___expm1",
    "___erf",   "___erfc", "___sigmoid", "___log",    "___log10", "___log1p", "___log2",
    "___sqrt",  "___cbrt", "___tgamma",  "___lgamma", "___floor", "___ceil",  "___round",
    "___trunc", "___sign", "___abs",     "___noop"};
const char *const kBinaryAll[] = {"___add", "___sub", "___mul", "___div", "___min", "___max"};
const char *const kBinaryReal[] = {"___pow", "___atan2", "___mod", "___rem"};
const char *const kBinaryBits[] = {"___bitand", "___bitor", "___bitxor", "___bitshiftl",
                                   "___bitshiftr"};
const char *const kCompare[] = {"___lt", "___gt",  "___le",  "___ge",
                                "___eq", "___neq", "___and", "___or"};

// The functions of the complex types: parts, magnitude, conjugate, power.
template <typename C, typename R>
void addComplexKernels(std::vector<Kernel> &out, NodeHandle a, NodeHandle b) {
    NodeHandle r = unary<R, C>("___abs", a, 29);
    r = binary<R, R>("___add", r, unary<R, C>("___real", a, 60), 0);
    r = binary<R, R>("___add", r, unary<R, C>("___imag", b, 61), 0);
    NodeHandle z = binary<C, R>("___cplx", r, r, 62);
    z = binary<C, C>("___mul", z, unary<C, C>("___conj", z, 63), 2);
    z = binary<C, C>("___add", z, unary<C, C>("___noop", z, 64), 0);
    static float p[10];
    NodeHandle pw(new JIT::BinaryNode(irTypeName<C>(), typeLetter<C>(true),
                                      unaryFuncName<C>("___pow") + "f", z, buffer(p), 30));
    out.push_back({std::string(irTypeName<C>()) + " complex functions", pw, true});
}
void addFunctionKernels(std::vector<Kernel> &out, NodeHandle a, NodeHandle b, cfloat *) {
    addComplexKernels<cfloat, float>(out, a, b);
}
void addFunctionKernels(std::vector<Kernel> &out, NodeHandle a, NodeHandle b, cdouble *) {
    addComplexKernels<cdouble, double>(out, a, b);
}

// The functions of a real type: the math chains and the classifications or
// bitwise operations.
template <typename T>
void addFunctionKernels(std::vector<Kernel> &out, NodeHandle a, NodeHandle b, T *) {
    const std::string t = irTypeName<T>();
    int id = 100;
    NodeHandle n = a;
    for (const char *op : kUnaryReal) n = unary<T, T>(op, n, id++);
    for (const char *op : kBinaryReal) n = binary<T, T>(op, n, b, id++);
    if (std::is_floating_point<T>::value) {
        n = binary<T, T>("___hypot", n, b, id++);
        NodeHandle k = unary<char, T>("___isNaN", n, 40);
        k = binary<char, char>("___or", k, unary<char, T>("___isINF", n, 41), 5);
        k = binary<char, char>("___or", k, unary<char, T>("___iszero", n, 42), 5);
        out.push_back({t + " real functions", k, true});
    } else {
        for (const char *op : kBinaryBits) n = binary<T, T>(op, n, b, id++);
        out.push_back({t + " real and bitwise functions", n, true});
    }
    out.push_back({t + " not", unary<char, T>("___not", a, 50), true});
}

// Chains that call every device function of T, in both shapes.
template <typename T>
void addTypeKernels(std::vector<Kernel> &out, T *data) {
    const std::string t = irTypeName<T>();
    const dim_t strides[4] = {2, 20, 20, 20};
    NodeHandle a = buffer(data), b = buffer(data + 10);
    NodeHandle g = buffer(data, 5, 1, 1, 1, false, strides);

    NodeHandle n = a;
    int id = 0;
    for (const char *op : kBinaryAll) n = binary<T, T>(op, n, b, id++);
    out.push_back({t + " arithmetic, linear", n, true});
    out.push_back({t + " constant and strided leaf, general",
                   binary<T, T>("___add", g, scalar(T{}), 0), false});

    NodeHandle c = binary<char, T>(kCompare[0], a, b, 8);
    for (const char *op : kCompare)
        c = binary<char, char>("___and", c, binary<char, T>(op, a, a, 8), 4);
    out.push_back({t + " comparisons with a shared leaf", c, true});

    addFunctionKernels(out, a, b, data);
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
#define QL_ADD_CAST(To) addCast<To, Ti>(out, data);
    QL_CUDA_TYPES(QL_ADD_CAST)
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
