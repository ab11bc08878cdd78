// The converting copy into an existing array for every ordered pair of element
// types, against a host reference of the conversion rules: each pair writes
// through a strided view (the converting kernel, also for equal types), and
// leaves the elements between the view's untouched. Complex to real pairs are
// refused and change nothing.
#include "copy_helpers.hpp"

#include <core/err_common.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace copytest;

namespace {

// Sample values of In: small values every type holds, the extremes of In and,
// for the wide integers, values that single precision cannot hold.
template <typename In>
std::vector<In> samples() {
    if constexpr (isComplex<In>()) {
        return {complexOf<In>(1.5, -2), complexOf<In>(0, 0), complexOf<In>(3, 4.25),
                complexOf<In>(0.1, -0.3), complexOf<In>(-7, 1e-3)};
    } else {
        std::vector<double> v = {0, 1, 2, 7, 100, 127};
        if constexpr (std::is_floating_point_v<In>) {
            v.insert(v.end(), {2.7, -2.7, 0.5, -0.5, 100.25, 1e9});
        } else {
            if (std::is_signed_v<In>) v.insert(v.end(), {-1, -3, -128});
            if (sizeof(In) >= 2) v.insert(v.end(), {200, 255, 30000});
        }
        std::vector<In> out;
        for (double d : v) out.push_back(static_cast<In>(d));
        out.push_back(std::numeric_limits<In>::max());
        out.push_back(std::numeric_limits<In>::lowest());
        if constexpr (std::is_same_v<In, int> || std::is_same_v<In, uint>)
            out.insert(out.end(), {In(16777217), In(2147483001)});
        if constexpr (std::is_same_v<In, intl> || std::is_same_v<In, uintl>)
            out.insert(out.end(), {In(16777217), In((1ll << 53) + 1), In(0x7fffffff12345677ll)});
        if constexpr (std::is_same_v<In, uintl>) out.push_back((uintl(1) << 63) + 5);
        return out;
    }
}

// Whether the conversion of v to Out is defined: floating values must lie
// within an integer Out once truncated, and within float range for a single
// precision Out.
template <typename In, typename Out>
bool convertible(const In &v) {
    if constexpr (std::is_same_v<In, double> &&
                  (std::is_same_v<Out, float> || std::is_same_v<Out, cfloat>)) {
        return std::fabs(v) <= std::numeric_limits<float>::max();
    } else if constexpr (std::is_floating_point_v<In> && std::is_integral_v<Out>) {
        const double t = std::trunc(static_cast<double>(v));
        return t >= static_cast<double>(std::numeric_limits<Out>::lowest()) &&
               t < static_cast<double>(std::numeric_limits<Out>::max()) + 1.0;
    } else {
        return true;
    }
}

// The host form of the kernel's conversion with a factor of 1: b8 (char)
// converted from another type holds 1 for every non-zero value, as ql_cast
// gives.
template <typename In, typename Out>
Out reference(const In &v) {
    if constexpr (std::is_same_v<Out, char> && !std::is_same_v<In, char>) {
        return v != In(0) ? 1 : 0;
    } else if constexpr (isComplex<Out>()) {
        if constexpr (isComplex<In>())
            return complexOf<Out>(static_cast<PartOf<Out>>(v.s[0]),
                                  static_cast<PartOf<Out>>(v.s[1]));
        else
            return complexOf<Out>(static_cast<PartOf<Out>>(v), 0);
    } else {
        return static_cast<Out>(v);
    }
}

template <typename In, typename Out>
void checkPair() {
    std::vector<In> input;
    for (const In &v : samples<In>())
        if (convertible<In, Out>(v)) input.push_back(v);
    const dim_t n = static_cast<dim_t>(input.size());

    const Out sentinel = valueAt<Out>(42);
    std::vector<Out> buffer(static_cast<size_t>(2 * n + 1), sentinel);
    opencl::Array<Out> parent = fromHost(dimsOf(2 * n + 1), buffer);
    opencl::Array<Out> view = viewOf(parent, dimsOf(n), 1, dimsOf(2, 2 * n, 2 * n, 2 * n));

    opencl::copyArray<In, Out>(view, fromHost(dimsOf(n), input));

    for (dim_t i = 0; i < n; i++)
        buffer[static_cast<size_t>(1 + 2 * i)] = reference<In, Out>(input[static_cast<size_t>(i)]);
    EXPECT_TRUE(sameValues(buffer, toHost(parent)));
}

template <typename In, typename Out>
void checkRefused() {
    const std::vector<Out> before = sequence<Out>(3);
    opencl::Array<Out> out = fromHost(dimsOf(3), before);
    const opencl::Array<In> in = fromHost(dimsOf(3), sequence<In>(3));
    EXPECT_THROW((opencl::copyArray<In, Out>(out, in)), common::SupportError);
    try {
        opencl::copyArray<In, Out>(out, in);
    } catch (...) {
        EXPECT_EQ(QL_ERR_NOT_SUPPORTED, common::exceptionToCode());
        EXPECT_NE(std::string::npos, common::lastErrorText().find("copyArray"));
        EXPECT_NE(std::string::npos,
                  common::lastErrorText().find("not supported for OpenCL backend"));
    }
    EXPECT_TRUE(sameValues(before, toHost(out)));
}

template <typename T>
class CopyConvert : public ::testing::Test {};
TYPED_TEST_SUITE(CopyConvert, GTestTypes);

TYPED_TEST(CopyConvert, EveryOutputTypeMatchesTheHostReference) {
    using In = TypeParam;
    forEachType([](auto outTag) {
        using Out = decltype(outTag);
        SCOPED_TRACE(std::string(opencl::typeName<In>()) + " to " + opencl::typeName<Out>());
        if constexpr (isComplex<In>() && !isComplex<Out>())
            checkRefused<In, Out>();
        else
            checkPair<In, Out>();
    });
}

}  // namespace
