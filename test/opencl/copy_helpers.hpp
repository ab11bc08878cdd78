// Helpers of the OpenCL copy tests: arrays from host vectors, views, read-back,
// host reference gathers and element comparison for every element type.
#pragma once

#include <Array.hpp>
#include <copy.hpp>
#include <types.hpp>

#include "opencl_test_util.hpp"

#include "common/host_layout.hpp"

#include <gtest/gtest.h>

#include <ql/dim4.hpp>

#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace copytest {

using opencl::cdouble;
using opencl::cfloat;
using opencl::intl;
using opencl::uchar;
using opencl::uint;
using opencl::uintl;
using opencl::ushort;

using AllTypes =
    std::tuple<char, uchar, short, ushort, int, uint, float, double, cdouble, cfloat, intl, uintl>;
using GTestTypes = ::testing::Types<char, uchar, short, ushort, int, uint, float, double, cdouble,
                                    cfloat, intl, uintl>;

// Calls f(T{}) for every element type, in the backend's order.
template <typename F>
void forEachType(F &&f) {
    std::apply([&](auto... tags) { (f(tags), ...); }, AllTypes{});
}

template <typename T>
constexpr bool isComplex() {
    return opencl::isComplexType<T>();
}

using ocltest::complexOf;
using ocltest::PartOf;

// A distinct value for position i that every type holds exactly (b8 included).
template <typename T>
T valueAt(int i) {
    if constexpr (isComplex<T>())
        return complexOf<T>(i % 97 + 1, -(i % 89));
    else
        return static_cast<T>(i % 101 + 1);
}

template <typename T>
std::vector<T> sequence(dim_t n) {
    std::vector<T> v(static_cast<size_t>(n));
    for (size_t i = 0; i < v.size(); i++) v[i] = valueAt<T>(static_cast<int>(i));
    return v;
}

using ocltest::sameValue;

template <typename T>
std::string show(const T &v) {
    if constexpr (isComplex<T>())
        return "(" + std::to_string(v.s[0]) + ", " + std::to_string(v.s[1]) + ")";
    else if constexpr (std::is_floating_point_v<T>)
        return std::to_string(v);
    else
        return std::to_string(static_cast<long long>(v)) +
               (std::is_same_v<T, uintl> ? " (u64 " + std::to_string(v) + ")" : "");
}

template <typename T>
::testing::AssertionResult sameValues(const std::vector<T> &expected,
                                      const std::vector<T> &actual) {
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure()
               << "size " << actual.size() << ", expected " << expected.size();
    for (size_t i = 0; i < expected.size(); i++)
        if (!sameValue(expected[i], actual[i]))
            return ::testing::AssertionFailure() << "element " << i << " is " << show(actual[i])
                                                 << ", expected " << show(expected[i]);
    return ::testing::AssertionSuccess();
}

template <typename T>
opencl::Array<T> fromHost(const ql::dim4 &dims, const std::vector<T> &values) {
    return opencl::arrayFromHostData<T>(dims, values.data());
}

template <typename T>
std::vector<T> toHost(const opencl::Array<T> &arr) {
    std::vector<T> host(static_cast<size_t>(arr.elements()));
    opencl::copyData(host.data(), arr);
    return host;
}

// A view into parent's buffer with its own dims, offset and strides.
template <typename T>
opencl::Array<T> viewOf(const opencl::Array<T> &parent, const ql::dim4 &dims, dim_t offset,
                        const ql::dim4 &strides) {
    return opencl::Array<T>(parent, dims, offset, strides);
}

// The elements of a layout over buffer, in dimension order.
using qltest::gather;

// Extents with 1 for the dimensions not given.
inline ql::dim4 dimsOf(dim_t d0, dim_t d1 = 1, dim_t d2 = 1, dim_t d3 = 1) {
    return ql::dim4(d0, d1, d2, d3);
}

inline ql::dim4 compactStrides(const ql::dim4 &d) {
    return ql::dim4(1, d[0], d[0] * d[1], d[0] * d[1] * d[2]);
}

}  // namespace copytest
