// Helpers shared by the OpenCL backend tests.
#pragma once

#include <cl_api.hpp>
#include <types.hpp>

#include "common/scoped_env.hpp"

#include <cmath>
#include <type_traits>
#include <vector>

namespace ocltest {

// A distinct, exactly representable value for position i of type T.
template <typename T>
T valueAt(int i) {
    if constexpr (std::is_same_v<T, opencl::cfloat> || std::is_same_v<T, opencl::cdouble>) {
        T v;
        v.s[0] = static_cast<std::remove_reference_t<decltype(v.s[0])>>(i);
        v.s[1] = static_cast<std::remove_reference_t<decltype(v.s[1])>>(-i);
        return v;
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

inline cl_uint contextReferenceCount(cl_context ctx) {
    cl_uint count = 0;
    clGetContextInfo(ctx, CL_CONTEXT_REFERENCE_COUNT, sizeof(count), &count, nullptr);
    return count;
}

using qltest::ScopedEnv;

}  // namespace ocltest
