// Backend probes and helpers of the element-wise interface tests.
#include "elementwise_util.hpp"

#include <Array.hpp>

#if defined(QL_BUILD_CUDA_BACKEND)
#include <cuda_jit_host.h>
#elif defined(QL_BUILD_OPENCL_BACKEND)
#include <jit/jit.hpp>
#endif

namespace ewtest {

// The table is indexed by the numeric type code, so its order must follow ql_dtype; a code outside
// 0 to 11 gives "?".
const char *typeName(ql_dtype t) {
    static const char *names[] = {"f32", "c32", "f64", "c64", "b8",  "s32",
                                  "u32", "u8",  "s64", "u64", "s16", "u16"};
    return (t >= 0 && t < 12) ? names[t] : "?";
}

const std::vector<ql_dtype> &allTypes() {
    static const std::vector<ql_dtype> types = {f32, c32, f64, c64, b8,  s32,
                                                u32, u8,  s64, u64, s16, u16};
    return types;
}

// EXPECT rather than ASSERT, which cannot be used in a function that returns a value. t starts as
// f32 so that a failed query still returns a defined type.
ql_dtype typeOf(ql_array h) {
    ql_dtype t = f32;
    EXPECT_EQ(QL_SUCCESS, ql_get_type(&t, h));
    return t;
}

std::string text(const ql::dim4 &d) {
    std::ostringstream s;
    s << "(" << d[0] << "," << d[1] << "," << d[2] << "," << d[3] << ")";
    return s.str();
}

ql::dim4 dimsOf(ql_array h) {
    dim_t d[4] = {0, 0, 0, 0};
    EXPECT_EQ(QL_SUCCESS, ql_get_dims(&d[0], &d[1], &d[2], &d[3], h));
    return ql::dim4(d[0], d[1], d[2], d[3]);
}

namespace {

#if defined(QL_BUILD_CUDA_BACKEND)
namespace backend = cuda;
#else
namespace backend = opencl;
#endif

// f(array) for the backend array behind h.
template <typename F>
auto withArray(ql_array h, F &&f) {
    // The handle is an untyped pointer to a backend array, so its type code has to pick the cast.
    // The return type is deduced, so f must return the same type for each element type: bool in
    // isPending, nothing in prebuild.
    switch (typeOf(h)) {
#define EWTEST_CASE(CODE, T) \
    case CODE:               \
        return f(*static_cast<backend::Array<T> *>(h));
        EWTEST_CASE(f32, float)
        EWTEST_CASE(c32, backend::cfloat)
        EWTEST_CASE(f64, double)
        EWTEST_CASE(c64, backend::cdouble)
        EWTEST_CASE(b8, char)
        EWTEST_CASE(s32, int)
        EWTEST_CASE(u32, unsigned)
        EWTEST_CASE(u8, unsigned char)
        EWTEST_CASE(s64, long long)
        EWTEST_CASE(u64, unsigned long long)
        EWTEST_CASE(s16, short)
        EWTEST_CASE(u16, unsigned short)
#undef EWTEST_CASE
    }
    return f(*static_cast<backend::Array<float> *>(h));
}

}  // namespace

bool isPending(ql_array h) {
    return withArray(h, [](const auto &a) { return !a.isEvaluated(); });
}

#if defined(QL_BUILD_CUDA_BACKEND)

size_t jitKernelCount() { return qljitLaunchCount(); }

void prebuild(const std::vector<ql_array> &) {}

#else

size_t jitKernelCount() { return opencl::jitCachedKernelCount(); }

void prebuild(const std::vector<ql_array> &handles) {
    // The trees hold bare node pointers; roots keeps the Node_ptr objects they came from until
    // jitPrebuild returns.
    std::vector<opencl::JIT::Node_ptr> roots;
    std::vector<opencl::JitTree> trees;
    for (ql_array h : handles) {
        if (!isPending(h)) continue;
        withArray(h, [&](const auto &a) {
            roots.push_back(a.expressionNode());
            trees.push_back(opencl::JitTree{roots.back().get(), a.dims().get()});
        });
    }
    opencl::jitPrebuild(trees);
}

#endif

// Prebuilding comes before the first check, since a check reads its array and would make the
// backend build that kernel alone. handles just borrows: entries_ owns the results until clear()
// releases them, after which the batch can be filled again. An ASSERT that fails inside a check
// ends that check, not the loop.
void Batch::run() {
    std::vector<ql_array> handles;
    for (const Entry &e : entries_) handles.push_back(e.result.get());
    prebuild(handles);
    for (Entry &e : entries_) e.check(e.label, e.result.get());
    entries_.clear();
}

}  // namespace ewtest
