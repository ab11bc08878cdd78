// Helpers shared by the OpenCL backend tests.
#pragma once

#include <cl_api.hpp>
#include <platform.hpp>
#include <types.hpp>

#include "common/scoped_env.hpp"

#include <chrono>
#include <cmath>
#include <thread>
#include <type_traits>
#include <vector>

namespace ocltest {

// The type of each part of a complex type; T itself for a real type.
template <typename T>
using PartOf =
    std::conditional_t<std::is_same_v<T, opencl::cfloat>, float,
                       std::conditional_t<std::is_same_v<T, opencl::cdouble>, double, T>>;

template <typename T>
T complexOf(double re, double im) {
    T c;
    c.s[0] = static_cast<PartOf<T>>(re);
    c.s[1] = static_cast<PartOf<T>>(im);
    return c;
}

// A distinct, exactly representable value for position i of type T.
template <typename T>
T valueAt(int i) {
    if constexpr (std::is_same_v<T, opencl::cfloat> || std::is_same_v<T, opencl::cdouble>) {
        return complexOf<T>(i, -i);
    } else if constexpr (std::is_same_v<T, char>) {
        return static_cast<T>(i % 2);
    } else {
        return static_cast<T>(i % 100);
    }
}

template <typename T>
bool sameValue(const T &a, const T &b) {
    if constexpr (std::is_same_v<T, opencl::cfloat> || std::is_same_v<T, opencl::cdouble>)
        return a.s[0] == b.s[0] && a.s[1] == b.s[1];
    else
        return a == b;
}

template <typename T>
std::vector<T> sequence(int n) {
    std::vector<T> v(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) v[static_cast<size_t>(i)] = valueAt<T>(i);
    return v;
}

inline cl_uint referenceCount(cl_mem mem) {
    cl_uint count = 0;
    clGetMemObjectInfo(mem, CL_MEM_REFERENCE_COUNT, sizeof(count), &count, nullptr);
    return count;
}

// The reference count of mem once the active queue is finished and the
// runtime has let go of the references its finished commands held, which
// PoCL does on a thread of its own after the wait returns: waits for the
// count to come down to `expected` and returns the count then (a reference
// the library kept still shows). On a loaded machine that thread can wait
// for a core for seconds, so the limit is far beyond any such delay; only a
// count that never comes down, a failure anyway, waits it out.
inline cl_uint settledReferenceCount(cl_mem mem, cl_uint expected) {
    opencl::activeQueue().finish();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    cl_uint count = referenceCount(mem);
    while (count > expected && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = referenceCount(mem);
    }
    return count;
}

inline cl_uint contextReferenceCount(cl_context ctx) {
    cl_uint count = 0;
    clGetContextInfo(ctx, CL_CONTEXT_REFERENCE_COUNT, sizeof(count), &count, nullptr);
    return count;
}

// The context's reference count once it has come down to want, or after ten
// seconds what it is then: the runtime drops the references its finished
// commands held on threads of its own, a little after the queue has
// reported them done.
inline cl_uint settledReferenceCount(cl_context ctx, cl_uint want) {
    for (int i = 0; i < 10000; i++) {
        const cl_uint count = contextReferenceCount(ctx);
        if (count <= want) return count;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return contextReferenceCount(ctx);
}

using qltest::ScopedEnv;

}  // namespace ocltest
