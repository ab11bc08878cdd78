// Helpers of the tests of the hybrid factorizations: random matrices of
// the four element types, distances between values, and raw device
// buffers made from host vectors and read back.
#pragma once

#include "opencl_test_util.hpp"

#include <Array.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <type_traits>
#include <vector>

namespace magmatest {

using opencl::Array;
using opencl::cdouble;
using opencl::cfloat;

template <typename T>
constexpr bool isCplx() {
    return std::is_same_v<T, cfloat> || std::is_same_v<T, cdouble>;
}
template <typename T>
T val(double re, double im = 0) {
    if constexpr (isCplx<T>())
        return ocltest::complexOf<T>(re, im);
    else
        return T(re);
}
template <typename T>
double absOf(const T &a) {
    if constexpr (isCplx<T>())
        return std::hypot(double(a.s[0]), double(a.s[1]));
    else
        return std::fabs(double(a));
}
template <typename T>
double absDiff(const T &a, const T &b) {
    if constexpr (isCplx<T>())
        return std::hypot(double(a.s[0]) - double(b.s[0]), double(a.s[1]) - double(b.s[1]));
    else
        return std::fabs(double(a) - double(b));
}
// The unit round-off of the precision of T.
template <typename T>
double eps() {
    return std::is_same_v<T, float> || std::is_same_v<T, cfloat> ? 1.2e-7 : 2.3e-16;
}
template <typename T>
std::vector<T> randomValues(size_t count, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<T> v(count);
    for (T &x : v) {
        const double re = d(gen);
        x = val<T>(re, isCplx<T>() ? d(gen) : 0.0);
    }
    return v;
}
template <typename T>
Array<T> deviceOf(const std::vector<T> &host) {
    return opencl::arrayFromHostData<T>(ql::dim4(dim_t(host.size()), 1, 1, 1), host.data());
}
template <typename T>
std::vector<T> hostOf(const Array<T> &a) {
    std::vector<T> back(size_t(a.elements()));
    opencl::copyData(back.data(), a);
    return back;
}
template <typename T>
cl_mem memOf(const Array<T> &a) {
    return (*a.get())();
}

}  // namespace magmatest
